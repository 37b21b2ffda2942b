// page_load.mjs PAGE_DIR [LOADS]
//
// For scripts/benchmark: the page as a phone on a slow link meets it.  The
// folder is served gzipped from 127.0.0.1 and loaded LOADS times in headless
// Chromium, the cache off and the network throttled through the DevTools
// protocol to 1.6 Mbit/s down, 750 kbit/s up and 150 ms round trip (the
// slow 4G that page-speed tools take for a phone).  Prints two numbers, of
// the best load: the bytes received over the wire (bodies as sent, headers
// included, of all the page loads, before its first prompt and after), and
// the ms from the start of the load to the first prompt on the screen
// (drawn in the terminal's rows).
import { launchBrowser, serveFolder } from './page_driver.mjs';

const [pageDir, loads = '3'] = process.argv.slice(2);
const slowLink = {
  offline: false,
  latency: 150,
  downloadThroughput: 1.6e6 / 8,
  uploadThroughput: 750e3 / 8,
};

const server = await serveFolder(pageDir, { gzip: true });
const { browser, close } = await launchBrowser();
const results = [];
try {
  for (let i = 0; i < Number(loads); ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const session = await context.newCDPSession(page);
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    await session.send('Network.emulateNetworkConditions', slowLink);
    // The wasm's data: URL, which bst.js holds, comes over no wire; the
    // browser's own favicon.ico, which it asks for once per browser, is not
    // the page's.
    const received = new Map();
    const pending = new Set();
    session.on('Network.requestWillBeSent', ({ requestId, request }) => {
      if (request.url.startsWith('http:') && !request.url.endsWith('/favicon.ico')) {
        pending.add(requestId);
      }
    });
    session.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
      if (pending.delete(requestId)) {
        received.set(requestId, encodedDataLength);
      }
    });
    session.on('Network.loadingFailed', ({ requestId }) => pending.delete(requestId));
    await page.goto(server.url, { waitUntil: 'commit' });
    const shown = await page.waitForFunction(
      () => {
        const rows = document.querySelector('.xterm-rows');
        return rows !== null && rows.textContent.includes('请输入K:') && performance.now();
      },
      undefined,
      { polling: 'raf', timeout: 30000 },
    );
    const ms = await shown.jsonValue();
    // Whatever the page still fetches once the prompt is there counts too
    // (the tree view, which it loads then): until nothing has been pending
    // for half a second.
    await page.waitForLoadState('load');
    for (let quiet = 0; quiet < 500; quiet = pending.size > 0 ? 0 : quiet + 50) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const bytes = [...received.values()].reduce((sum, length) => sum + length, 0);
    results.push({ bytes, ms });
    await context.close();
  }
} finally {
  await close();
  await server.close();
}
results.sort((a, b) => a.ms - b.ms);
console.log(`${results[0].bytes} ${Math.round(results[0].ms)}`);
