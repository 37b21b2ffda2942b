// own_server.mjs PAGE_DIR
//
// The page's own server, serve.py, as a teacher runs it.  It listens on
// 127.0.0.1 alone unless told --network, and then says which address a
// phone opens, how to find it on Linux, macOS and Windows, and that the
// whole network can see the folder.  It serves the folder's files and
// nothing else, whatever the path (.., encoded, a link out of it, a
// folder); text goes gzipped to a browser that takes it and as it is to
// one that does not.  The page runs through it, and over the slow link of
// the benchmark it comes compressed, within the 115 KB of a static host,
// with every request answered (the icon is inline: no favicon.ico).
// A port in use is refused with a message, and Ctrl-C stops it.
import { cp, mkdtemp, mkdir, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { gunzipSync } from 'node:zlib';

import {
  Problems,
  launchBrowser,
  openPage,
  screenRows,
  slowLinkLoad,
  startOwnServer,
  typeLine,
} from './page_driver.mjs';

const [pageDir] = process.argv.slice(2);
const maxWireBytes = 115 * 1024;

// The local addresses a TCP port listens on, from the kernel's table: the
// server's socket as it is, with no traffic to anywhere.  The table, read
// while other sockets come and go, may show a socket twice or miss it.
async function listeningAddresses(port) {
  const listening = '0A';
  for (let attempt = 0; attempt < 5; ++attempt) {
    const table = await readFile('/proc/net/tcp', 'utf8');
    const addresses = table
      .split('\n')
      .slice(1)
      .map((line) => line.trim().split(/\s+/))
      .filter((fields) => fields.length > 3 && fields[3] === listening && parseInt(fields[1].split(':')[1], 16) === port)
      .map(([, local]) => {
        const hex = local.split(':')[0];
        return [3, 2, 1, 0].map((i) => parseInt(hex.slice(i * 2, i * 2 + 2), 16)).join('.');
      });
    if (addresses.length > 0) {
      return [...new Set(addresses)];
    }
  }
  return [];
}

// One request as sent, path untouched: resolves to {status, headers, body}.
function rawGet(url, path, { method = 'GET', gzip = false } = {}) {
  const { port } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), '127.0.0.1');
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split).toString('latin1').split('\r\n');
      const headers = Object.fromEntries(
        head.slice(1).map((line) => {
          const colon = line.indexOf(':');
          return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
        }),
      );
      resolve({ status: Number(head[0].split(' ')[1]), headers, body: all.subarray(split + 4) });
    });
    const encoding = gzip ? 'Accept-Encoding: gzip, deflate, br\r\n' : '';
    socket.write(`${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\n${encoding}Connection: close\r\n\r\n`);
  });
}

const problems = new Problems();

// A copy of the page's folder with a secret beside it, a link to the
// secret and a folder inside it.
const scratch = await mkdtemp(join(tmpdir(), 'bst-serve-'));
const folder = join(scratch, 'bst');
await cp(pageDir, folder, { recursive: true });
await writeFile(join(scratch, 'secret.txt'), 'not the page\n');
await symlink(join(scratch, 'secret.txt'), join(folder, 'link.txt'));
await mkdir(join(folder, 'inner'));
await writeFile(join(folder, 'inner', 'file.txt'), 'inside\n');

try {
  // For this computer alone.
  const local = await startOwnServer(folder);
  const localPort = Number(new URL(local.url).port);
  const localAddresses = await listeningAddresses(localPort);
  problems.check(
    JSON.stringify(localAddresses) === '["127.0.0.1"]',
    `without --network it listens on ${localAddresses}, not 127.0.0.1 alone`,
  );
  problems.check(!/phone|手机/.test(local.output), `without --network it speaks of a phone:\n${local.output}`);

  const outside = [
    '/../secret.txt',
    '/%2e%2e/secret.txt',
    '/%2E%2E%2Fsecret.txt',
    '/..%2fsecret.txt',
    '/inner/../../secret.txt',
    '//../secret.txt',
    `/${join(scratch, 'secret.txt')}`,
    `/%2f${join(scratch, 'secret.txt').slice(1)}`,
    '/link.txt',
    '/inner/',
    '/inner',
    '/missing.js',
    '/index.html%00.js',
  ];
  for (const path of outside) {
    const { status, body } = await rawGet(local.url, path);
    problems.check(status === 404 && !body.includes('not the page'), `${path}: ${status} ${body.subarray(0, 60)}`);
  }
  const inside = { '/': 'index.html', '/index.html?x=1': 'index.html', '/inner/file.txt': 'inner/file.txt' };
  for (const name of ['bst.js', 'terminal.js', 'page.js', 'page.css', 'xterm.css', 'serve.py']) {
    inside[`/${name}`] = name;
  }
  for (const [path, name] of Object.entries(inside)) {
    const file = await readFile(join(folder, name));
    const plain = await rawGet(local.url, path);
    problems.check(
      plain.status === 200 && !plain.headers['content-encoding'] && plain.body.equals(file),
      `${path} without gzip: ${plain.status} ${plain.headers['content-encoding']},` +
        ` ${plain.body.length} bytes of ${file.length}`,
    );
    const zipped = await rawGet(local.url, path, { gzip: true });
    const unzipped = zipped.headers['content-encoding'] === 'gzip' ? gunzipSync(zipped.body) : zipped.body;
    problems.check(
      zipped.status === 200 && zipped.headers['content-encoding'] === 'gzip' && unzipped.equals(file),
      `${path} with gzip: ${zipped.status} ${zipped.headers['content-encoding']}, ${zipped.body.length} bytes`,
    );
    const head = await rawGet(local.url, path, { method: 'HEAD', gzip: true });
    problems.check(
      head.status === 200 && head.body.length === 0 && head.headers['content-length'] === String(zipped.body.length),
      `HEAD ${path}: ${head.status}, ${head.body.length} bytes, Content-Length ${head.headers['content-length']}`,
    );
  }

  // The page through it, in a browser, and over the slow link.
  const { browser, close } = await launchBrowser();
  try {
    const { page, context, errors } = await openPage(browser, local.url);
    await typeLine(page, ['1', '2']);
    const rows = await screenRows(page);
    problems.check(rows[1] === '请输入K:12', `the page through serve.py shows\n${rows.join('\n')}`);
    problems.check(errors.length === 0, `the page through serve.py failed: ${errors.join('; ')}`);
    await context.close();

    const load = await slowLinkLoad(browser, local.url);
    const failed = load.requests.filter(({ status }) => status !== 200).map(({ url, status }) => `${url} ${status}`);
    problems.check(failed.length === 0, `over the slow link, not answered: ${failed.join(', ')}`);
    const plain = load.requests.filter(({ encoding }) => encoding !== 'gzip').map(({ url }) => url);
    problems.check(plain.length === 0, `over the slow link, not compressed: ${plain.join(', ')}`);
    problems.check(load.bytes <= maxWireBytes, `over the slow link, ${load.bytes} bytes (at most ${maxWireBytes})`);
    console.log(`serve.py over the slow link: ${load.bytes} bytes, first prompt after ${Math.round(load.ms)} ms`);
  } finally {
    await close();
  }

  // The same port again: refused, and said so.
  const again = spawnSync('python3', [join(folder, 'serve.py'), '--port', String(localPort)], {
    encoding: 'utf8',
    timeout: 10000,
  });
  problems.check(
    again.status !== 0 && /port \d+.*--port/.test(again.stderr),
    `a second server on port ${localPort}: status ${again.status}, ${again.stderr}`,
  );
  const stopped = await local.close();
  problems.check(stopped === 0, `Ctrl-C ended serve.py with ${stopped}, not 0`);

  // For the network: all addresses, and what a teacher must know.
  const network = await startOwnServer(folder, ['--network']);
  const networkPort = Number(new URL(network.url).port);
  const networkAddresses = await listeningAddresses(networkPort);
  problems.check(
    JSON.stringify(networkAddresses) === '["0.0.0.0"]',
    `with --network it listens on ${networkAddresses}, not 0.0.0.0`,
  );
  const said = [
    new RegExp(`On a phone on the same network: http://(\\d+\\.\\d+\\.\\d+\\.\\d+|ADDRESS):${networkPort}/`),
    /hostname -I/,
    /ipconfig getifaddr en0/,
    /`ipconfig` on Windows/,
    /Anyone on this network can open the page/,
    new RegExp(`在同一网络中的手机上打开：http://(\\d+\\.\\d+\\.\\d+\\.\\d+|地址):${networkPort}/`),
    /同一网络中的任何人都能打开这个网页/,
  ];
  for (const wanted of said) {
    problems.check(wanted.test(network.output), `with --network it does not say ${wanted}:\n${network.output}`);
  }
  const served = await rawGet(network.url, '/');
  problems.check(served.status === 200, `with --network, / on 127.0.0.1: ${served.status}`);
  await network.close();
} finally {
  await rm(scratch, { recursive: true, force: true });
}
problems.finish('serve.py: loopback alone unless --network, the folder alone, gzipped, the page within 115 KB');
