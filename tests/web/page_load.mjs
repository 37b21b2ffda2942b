// first_prompt.mjs PAGE_DIR [LOADS]
//
// For scripts/benchmark: how long after the page starts loading its first
// prompt is on the screen (drawn in the terminal's rows), in headless
// Chromium, opened from disk; prints the median of LOADS loads, in ms.
import { fileUrlOf, launchBrowser } from './page_driver.mjs';

const [pageDir, loads = '5'] = process.argv.slice(2);

const { browser, close } = await launchBrowser();
const times = [];
try {
  for (let i = 0; i < Number(loads); ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(fileUrlOf(pageDir), { waitUntil: 'commit' });
    const shown = await page.waitForFunction(
      () => {
        const rows = document.querySelector('.xterm-rows');
        return rows !== null && rows.textContent.includes('请输入K:') && performance.now();
      },
      undefined,
      { polling: 'raf', timeout: 10000 },
    );
    times.push(await shown.jsonValue());
    await context.close();
  }
} finally {
  await close();
}
times.sort((a, b) => a - b);
console.log(Math.round(times[Math.floor(times.length / 2)]));
