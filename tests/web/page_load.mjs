// page_load.mjs PAGE_DIR [LOADS] [ROUTE]
//
// For scripts/benchmark: the page as a phone on a slow link meets it.  The
// folder is served from 127.0.0.1 by ROUTE: static (the default), gzipped
// as a static web host sends it, or serve.py, the page's own server, as a
// teacher runs it.  It is loaded LOADS times in headless Chromium over the
// slow link of slowLinkLoad (page_driver.mjs).  Prints two numbers, of the
// best load: the bytes received over the wire (bodies as sent, headers
// included), and the ms from the start of the load to the first prompt on
// the screen (drawn in the terminal's rows).
import { launchBrowser, serveFolder, slowLinkLoad, startOwnServer } from './page_driver.mjs';

const [pageDir, loads = '3', route = 'static'] = process.argv.slice(2);

const server = route === 'serve.py' ? await startOwnServer(pageDir) : await serveFolder(pageDir, { gzip: true });
const { browser, close } = await launchBrowser();
const results = [];
try {
  for (let i = 0; i < Number(loads); ++i) {
    results.push(await slowLinkLoad(browser, server.url));
  }
} finally {
  await close();
  await server.close();
}
results.sort((a, b) => a.ms - b.ms);
console.log(`${results[0].bytes} ${Math.round(results[0].ms)}`);
