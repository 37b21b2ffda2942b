// zoom.mjs PAGE_DIR SCREENSHOT_DIR
//
// The page zoomed, as a low-vision reader zooms it on a 1366×768 laptop
// (the browser's zoom: fewer CSS pixels, more device pixels to each), and
// at 320 CSS px wide.  Everything the page tells a user (the introduction,
// the help lines, among them how to leave the terminal and that Ctrl+C ends
// the run, the status) and every control is shown, can be scrolled to,
// and is then on the screen and not covered; nothing is cut off at the
// side, the page never scrolls sideways, and the terminal's columns fit
// its box.  Screenshots of the window, at the top
// and at the end of the page, in SCREENSHOT_DIR.
import { join } from 'node:path';

import { Problems, fileUrlOf, launchBrowser, openPage, runFromFile } from './page_driver.mjs';

const [pageDir, screenshotDir] = process.argv.slice(2);

// The window's content on a 1366×768 laptop: the taskbar and the
// browser's own bars take some 135 px of the height.
const laptop = { width: 1366, height: 633 };
const views = [
  ['100%', 1, laptop],
  ['125%', 1.25, laptop],
  ['200%', 2, laptop],
  ['400%', 4, laptop],
  ['320 px', 1, { width: 320, height: 480 }],
];

// Where each of the page's texts and controls ends up once scrolled to.
function reach() {
  const wanted = [
    'header p',
    '.help[data-text="keys"]',
    '.help[data-text="drop"]',
    '#status',
    '#language',
    '#choose-input',
    '#save-output',
    '#new-run',
    '#terminal',
  ];
  const faults = [];
  for (const selector of wanted) {
    const element = document.querySelector(selector);
    if (element.getClientRects().length === 0 || getComputedStyle(element).visibility !== 'visible') {
      faults.push(`${selector} is not shown`);
      continue;
    }
    element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const box = element.getBoundingClientRect();
    const bottom = Math.min(box.bottom, box.top + window.innerHeight);
    const width = document.documentElement.clientWidth;
    if (box.left < -0.5 || box.right > width + 0.5 || box.top < -0.5 || bottom > window.innerHeight + 0.5) {
      const [left, top, right, end] = [box.left, box.top, box.right, box.bottom].map(Math.round);
      faults.push(`${selector} is at ${left},${top}-${right},${end} of ${width}×${window.innerHeight}`);
      continue;
    }
    if (element.scrollWidth > element.clientWidth + 1 && selector !== '#terminal') {
      faults.push(`${selector} is cut off at the side`);
    }
    const x = (box.left + box.right) / 2;
    const y = (box.top + bottom) / 2;
    const found = document.elementFromPoint(x, y);
    if (found === null || !(element.contains(found) || found.contains(element))) {
      faults.push(`${selector} is under ${found && (found.id || found.className || found.tagName)}`);
    }
  }
  const terminal = window.bstPage.terminal;
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  const box = document.getElementById('terminal').getBoundingClientRect();
  if (screen.right > box.right + 0.5 || terminal.rows < 2) {
    faults.push(`the terminal's ${terminal.cols}×${terminal.rows} cells do not fit its box`);
  }
  const { scrollWidth, clientWidth } = document.documentElement;
  if (scrollWidth > clientWidth) {
    faults.push(`the page is ${scrollWidth} px wide, the window ${clientWidth}`);
  }
  window.scrollTo(0, 0);
  return faults;
}

const problems = new Problems();
const { browser, close } = await launchBrowser();
try {
  for (const [name, zoom, window] of views) {
    const viewport = { width: Math.floor(window.width / zoom), height: Math.floor(window.height / zoom) };
    const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir), {
      viewport,
      deviceScaleFactor: zoom,
    });
    for (const language of ['en', 'zh']) {
      if (language === 'zh') {
        await page.click('#language');
      }
      // The status at its longest: the key wait's.
      await runFromFile(page, 'numbers.txt', '1 2 3 4 5 6 7 8 9 10 11\n');
      for (const fault of await page.evaluate(reach)) {
        problems.check(false, `${name} (${viewport.width}×${viewport.height}), ${language}: ${fault}`);
      }
      // The window at the top of the page and scrolled to its end.
      const file = `zoom-${name.replace(/[ %]/g, '')}-${language}`;
      await page.screenshot({ path: join(screenshotDir, `${file}-top.png`) });
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await page.screenshot({ path: join(screenshotDir, `${file}-end.png`) });
      await page.evaluate(() => window.scrollTo(0, 0));
    }
    problems.check(errors.length === 0, `${name}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }
} finally {
  await close();
}
problems.finish(`zoom: ${views.map(([name]) => name).join(', ')}; screenshots in ${screenshotDir}`);
