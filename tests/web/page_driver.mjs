// What every test of the page shares: Debian's Chromium, headless, driven
// through playwright-core (which downloads no browser of its own); a small
// static server on 127.0.0.1 for the page's folder; and the moves a person
// makes on the page (type a line, press a key, choose a file, save the
// output), each waited for through the page's data-state.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { chromium } from 'playwright-core';

const chromiumPath = process.env.BST_CHROMIUM || '/usr/bin/chromium';
// Each wait of a test is bounded; the suite as a whole by ctest's timeout.
export const stepTimeoutMs = 10000;

// Chromium with a fresh profile, and none of its own traffic.
export async function launchBrowser() {
  const profile = await mkdtemp(join(tmpdir(), 'bst-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    '--remote-debugging-pipe',
    '--no-startup-window',
  ];
  // Chromium refuses to run as root with its sandbox.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    ignoreDefaultArgs: true,
    args,
    timeout: 30000,
  });
  return {
    browser,
    async close() {
      await browser.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

// Serves the folder's files, and nothing outside it, on a free port of
// 127.0.0.1; resolves to its URL and a close.  With gzip, to a browser that
// takes it, the files go out compressed as a static host sends them
// (zlib's level 9, as precompressed files are), so that the bytes measured
// are the bytes a phone fetches.
export function serveFolder(folder, { gzip = false } = {}) {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = normalize(join(folder, path === '/' ? 'index.html' : decodeURIComponent(path)));
    if (request.method !== 'GET' || !file.startsWith(folder)) {
      response.writeHead(404).end();
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': contentTypes[extname(file)] || 'application/octet-stream' };
    if (gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = gzipSync(body, { level: 9 });
      headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = body.length;
    }
    response.writeHead(200, headers).end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// The page's own server (serve.py in its folder) as a teacher runs it, on
// a free port, with args as given; resolves once it listens, to the URL it
// prints first, all it printed, and a close (Ctrl-C, as a teacher stops it).
export function startOwnServer(folder, args = []) {
  const server = spawn('python3', [join(folder, 'serve.py'), '--port', '0', ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  let errors = '';
  server.stderr.on('data', (data) => (errors += data));
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve(code ?? signal)));
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.stdout.on('data', (data) => {
      output += data;
      const url = output.match(/http:\/\/127\.0\.0\.1:\d+\//);
      // All of what it says at the start comes in one write.
      if (url && output.includes('Ctrl-C')) {
        resolve({
          url: url[0],
          output,
          errors: () => errors,
          close() {
            server.kill('SIGINT');
            return exited;
          },
        });
      }
    });
    exited.then((status) => reject(new Error(`serve.py ended (${status}) before it listened: ${errors}`)));
  });
}

// One load of url as a phone on a slow link meets it: headless Chromium,
// the cache off, the network throttled through the DevTools protocol to
// 1.6 Mbit/s down, 750 kbit/s up and 150 ms round trip (the slow 4G that
// page-speed tools take for a phone).  Resolves to the bytes received over
// the wire (bodies as sent, headers included), the ms from the start of
// the load to the first prompt drawn in the terminal's rows, and every
// request over the wire: {url, status, encoding}.
const slowLink = {
  offline: false,
  latency: 150,
  downloadThroughput: 1.6e6 / 8,
  uploadThroughput: 750e3 / 8,
};
export async function slowLinkLoad(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', { cacheDisabled: true });
  await session.send('Network.emulateNetworkConditions', slowLink);
  // The wasm's data: URL, which bst.js holds, comes over no wire.
  const requests = new Map();
  const pending = new Set();
  session.on('Network.requestWillBeSent', ({ requestId, request }) => {
    if (request.url.startsWith('http:')) {
      pending.add(requestId);
      requests.set(requestId, { url: request.url, status: 0, encoding: '', bytes: 0 });
    }
  });
  session.on('Network.responseReceived', ({ requestId, response }) => {
    if (requests.has(requestId)) {
      Object.assign(requests.get(requestId), {
        status: response.status,
        encoding: response.headers['Content-Encoding'] || response.headers['content-encoding'] || '',
      });
    }
  });
  session.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
    if (pending.delete(requestId)) {
      requests.get(requestId).bytes = encodedDataLength;
    }
  });
  session.on('Network.loadingFailed', ({ requestId }) => pending.delete(requestId));
  await page.goto(url, { waitUntil: 'commit' });
  const shown = await page.waitForFunction(
    () => {
      const rows = document.querySelector('.xterm-rows');
      return rows !== null && rows.textContent.includes('请输入K:') && performance.now();
    },
    undefined,
    { polling: 'raf', timeout: 30000 },
  );
  const ms = await shown.jsonValue();
  // Whatever the page still fetches by itself once the prompt is there
  // counts too: until nothing has been pending for half a second.
  await page.waitForLoadState('load');
  for (let quiet = 0; quiet < 500; quiet = pending.size > 0 ? 0 : quiet + 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await context.close();
  const all = [...requests.values()];
  return { bytes: all.reduce((sum, request) => sum + request.bytes, 0), ms, requests: all };
}

export function fileUrlOf(folder) {
  return pathToFileURL(join(folder, 'index.html')).href;
}

// The two ways a user meets the page: opened from disk, and served.
export async function eachWay(folder, body) {
  const server = await serveFolder(folder);
  try {
    await body('file://', fileUrlOf(folder));
    await body('http', server.url);
  } finally {
    await server.close();
  }
}

// A page in a context of its own: a desktop's window in English unless
// options (Playwright's context options: a phone's profile, a locale) say
// otherwise.
export async function openPage(browser, url, options = {}) {
  const context = await browser.newContext({
    acceptDownloads: true,
    viewport: { width: 1000, height: 800 },
    locale: 'en-US',
    ...options,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // Everything the page loads is in its folder: it must work with no network.
  const folder = url.slice(0, url.lastIndexOf('/') + 1);
  page.on('request', (request) => {
    const wanted = request.url();
    if (!wanted.startsWith(folder) && !wanted.startsWith('data:') && !wanted.startsWith('blob:')) {
      errors.push(`a request outside the page's folder: ${wanted}`);
    }
  });
  await page.goto(url);
  await waitForState(page, 'input', 1);
  return { page, context, errors };
}

export async function waitForState(page, state, run) {
  await page.waitForFunction(
    ([wanted, which]) =>
      document.body.dataset.state === wanted && (which === undefined || document.body.dataset.run === String(which)),
    [state, run],
    { timeout: stepTimeoutMs, polling: 10 },
  );
}

export async function currentRun(page) {
  return Number(await page.evaluate(() => document.body.dataset.run));
}

// The terminal's lines, once all the page wrote is on its screen: a row
// wrapped at the terminal's width joined to the next, as the program wrote
// them, without the blanks at their ends and the empty lines below the
// text.
export async function screenRows(page) {
  const rows = await page.evaluate(async () => {
    await window.bstPage.drawn();
    const buffer = window.bstPage.terminal.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; ++i) {
      const line = buffer.getLine(i);
      const text = line.translateToString(true);
      if (line.isWrapped && lines.length > 0) {
        lines[lines.length - 1] += text;
      } else {
        lines.push(text);
      }
    }
    return lines.map((line) => line.trimEnd());
  });
  while (rows.length > 0 && rows[rows.length - 1] === '') {
    rows.pop();
  }
  return rows;
}

// Types a line at the prompt the program waits at, as a person does.
export async function typeLine(page, keys) {
  const run = await currentRun(page);
  await waitForState(page, 'input', run);
  for (const key of keys) {
    if (key.length > 1) {
      await page.keyboard.press(key);
    } else {
      await page.keyboard.type(key);
    }
  }
  await page.keyboard.press('Enter');
}

// Ends the input as a person does at a terminal: Ctrl-D at each prompt
// until the program waits for the key.
export async function endInput(page) {
  for (let i = 0; i < 12; ++i) {
    await page.waitForFunction(() => ['input', 'key'].includes(document.body.dataset.state), undefined, { polling: 10 });
    if ((await page.evaluate(() => document.body.dataset.state)) === 'key') {
      return;
    }
    await page.keyboard.press('Control+D');
    await page.waitForFunction(() => document.body.dataset.state !== 'input', undefined, { polling: 10 });
  }
}

// Runs the dialogue from a file given as "Input from a file"; resolves
// once the program waits for the key.
export async function runFromFile(page, name, bytes) {
  const before = await currentRun(page);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#choose-input')]);
  await chooser.setFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
  await waitForState(page, 'key', before + 1);
}

export async function savedOutput(page) {
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: stepTimeoutMs }), page.click("#save-output")]);
  const bytes = await readFile(await download.path());
  await download.delete();
  return bytes;
}

// Presses the final key (Playwright's name, text that an input method
// commits, or text put in with no key); resolves to the exit status the
// page shows.
export async function pressFinalKey(page, key) {
  const run = await currentRun(page);
  await page.focus('.xterm-helper-textarea');
  if (key.text !== undefined) {
    await inputMethodText(page, key.text);
  } else if (key.insert !== undefined) {
    await page.keyboard.insertText(key.insert);
  } else {
    await page.keyboard.press(key.press);
  }
  await waitForState(page, 'ended', run);
  return Number(await page.evaluate(() => document.body.dataset.status));
}

// The POSIX build's bytes for the same input, with no terminal to wait on.
export function posixOutput(posixBst, input) {
  const result = spawnSync('setsid', ['-w', posixBst], { input, maxBuffer: 1 << 24 });
  // The program need not read all of a long input: the rest of a pipe's
  // goes unread.
  if (result.error && result.error.code !== 'EPIPE') {
    throw result.error;
  }
  return result.stdout;
}

export const gb2312 = new TextDecoder('gbk');

// Collects failures, so that one test reports every row that fails.
export class Problems {
  constructor() {
    this.list = [];
  }

  check(condition, message) {
    if (!condition) {
      this.list.push(message);
    }
  }

  finish(summary) {
    if (this.list.length > 0) {
      console.log(this.list.join('\n'));
      process.exit(1);
    }
    console.log(summary);
  }
}

// Puts text on the clipboard and pastes it with keys (Ctrl+V, or
// Shift+Insert), as a person does; resolves once the page has had the
// paste, which the browser delivers after the key.
export async function paste(page, text, keys = 'Control+V') {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
  await page.evaluate(() => {
    window.pasted = false;
    document.addEventListener('paste', () => setTimeout(() => (window.pasted = true), 0), { once: true, capture: true });
  });
  await page.keyboard.press(keys);
  await page.waitForFunction(() => window.pasted, undefined, { polling: 10, timeout: stepTimeoutMs });
}

export async function clipboardText(page) {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  return page.evaluate(() => navigator.clipboard.readText());
}

// Text from a phone's soft keyboard, as Android puts it in: a keydown with
// key code 229 (the keyboard says no more), then the text, then the keyup.
// Backspace there comes as a keydown of 229 that deletes backward.
export async function phoneKeyboardText(page, text) {
  const session = await page.context().newCDPSession(page);
  const key = { keyCode: 229, windowsVirtualKeyCode: 229, key: 'Unidentified' };
  if (text === 'Backspace') {
    await session.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key, commands: ['deleteBackward'] });
  } else {
    await session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
    await session.send('Input.insertText', { text });
  }
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  await session.detach();
  // xterm.js takes the text from its textarea once the keydown's task is
  // done: a keyboard's next key comes later than that.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

// Text an input method commits: composed, then put in.
export async function inputMethodText(page, text) {
  const session = await page.context().newCDPSession(page);
  await session.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await session.send('Input.insertText', { text });
  await session.detach();
}

// The run's exit status, once it has ended.
export async function exitStatus(page, run) {
  await waitForState(page, 'ended', run);
  return Number(await page.evaluate(() => document.body.dataset.status));
}

// What the screen shows in a part of the page (CSS pixels, at a device
// scale of 1), as the screenshot's pixels: {width, height, at(x, y)}, a
// colour as 'r,g,b'.  Chromium decodes the PNG, so nothing else need.
export async function screenPixels(page, clip) {
  const png = await page.screenshot({ clip });
  const rgba = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (character) => character.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return { width: bitmap.width, height: bitmap.height, base64: btoa(text) };
  }, png.toString('base64'));
  const data = Buffer.from(rgba.base64, 'base64');
  return {
    width: rgba.width,
    height: rgba.height,
    png,
    at(x, y) {
      const i = (y * rgba.width + x) * 4;
      return `${data[i]},${data[i + 1]},${data[i + 2]}`;
    },
  };
}

// The share of each colour among the pixels, most common first.
export function colourShares(pixels) {
  const counts = new Map();
  for (let y = 0; y < pixels.height; ++y) {
    for (let x = 0; x < pixels.width; ++x) {
      const colour = pixels.at(x, y);
      counts.set(colour, (counts.get(colour) || 0) + 1);
    }
  }
  const total = pixels.width * pixels.height;
  return [...counts].map(([colour, count]) => [colour, count / total]).sort((a, b) => b[1] - a[1]);
}
