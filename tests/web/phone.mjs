// phone.mjs PAGE_DIR POSIX_BST SCREENSHOT_DIR
//
// The page on a phone, in Playwright's profiles of phones (touch, a
// phone's viewport and scale): the terminal's columns fit its box and the
// screen, nothing goes past the screen's edge, a long line of the program
// wraps and reads whole; the page takes no focus from script, a tap on
// the terminal gives it the focus within the tap (a phone then opens its
// keyboard); every button is at least 44 px both ways; with the keyboard
// open (the part of the page still visible) the terminal, the status and
// the controls are all on screen; at the key wait a row of the keys a
// phone keyboard lacks sends them.  Screenshots in SCREENSHOT_DIR.
import { join } from 'node:path';

import { devices } from 'playwright-core';

import {
  Problems,
  currentRun,
  exitStatus,
  fileUrlOf,
  gb2312,
  launchBrowser,
  openPage,
  posixOutput,
  runFromFile,
  screenRows,
} from './page_driver.mjs';

const [pageDir, posixBst, screenshotDir] = process.argv.slice(2);

const narrowest = { ...devices['Pixel 7'], viewport: { width: 320, height: 640 } };
const phones = [
  ['iPhone 14', devices['iPhone 14']], // 390 px
  ['Pixel 7', devices['Pixel 7']],
  ['320 px', narrowest],
];

// The key row's buttons; the exit status each gives.
const keyRow = [
  ['Esc', 27],
  ['Tab', 9],
  ['Ctrl-C', 3],
  ['↑', 0],
];

// Numbers whose listing is longer than a phone's row.
const negatives = '-30000 -20000 -10000 -9999 -8888 -7777 -6666 -5555 -4444 -3333 -2222\n';

// What lies past the screen's right edge or is too small to tap, and how
// the terminal's columns sit in its box.
function layout() {
  const terminal = window.bstPage.terminal;
  const box = document.getElementById('terminal').getBoundingClientRect();
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  const visible = (element) => element.getClientRects().length > 0;
  const buttons = [...document.querySelectorAll('button')].filter(visible);
  const cellWidth = screen.width / terminal.cols;
  const style = getComputedStyle(document.getElementById('terminal'));
  const inner = box.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight);
  const innerBottom = box.bottom - parseFloat(style.borderBottomWidth) - parseFloat(style.paddingBottom);
  const cellHeight = screen.height / terminal.rows;
  return {
    cols: terminal.cols,
    // Within the box, and less than a column unused besides the
    // scrollbar's room (at most 20 px), less than a row below.
    fits:
      screen.right <= inner + 0.5 &&
      inner - screen.right < cellWidth + 20 &&
      screen.bottom <= innerBottom + 0.5 &&
      innerBottom - screen.bottom < cellHeight,
    past: [...document.querySelectorAll('body *')]
      .filter(visible)
      .filter((element) => element.getBoundingClientRect().right > window.innerWidth + 0.5)
      .map((element) => element.id || element.className || element.tagName),
    small: buttons
      .filter((button) => {
        const { width, height } = button.getBoundingClientRect();
        return width < 44 || height < 44;
      })
      .map((button) => button.textContent),
    below: ['terminal', 'status', 'new-run', 'save-output']
      .map((id) => document.getElementById(id))
      .filter((element) => element.getBoundingClientRect().bottom > window.visualViewport.height + 0.5)
      .map((element) => element.id),
    wide: document.documentElement.scrollWidth > window.innerWidth,
  };
}

const problems = new Problems();
const { browser, close } = await launchBrowser();
try {
  for (const [name, profile] of phones) {
    const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir), profile);
    const file = name.replace(/ /g, '-');
    const before = await page.evaluate(() => document.activeElement.tagName);
    problems.check(before === 'BODY', `${name}: the page took the focus from script (${before})`);

    // The tap: the terminal has the focus by the end of the tap's own
    // events, as a phone needs to open its keyboard.
    await page.evaluate(() => {
      window.focusedDuring = null;
      let gesture = null;
      for (const type of ['touchstart', 'touchend', 'mousedown', 'mouseup', 'click']) {
        window.addEventListener(type, () => (gesture = type), true);
        window.addEventListener(type, () => (gesture = null));
      }
      document.addEventListener('focusin', () => (window.focusedDuring = gesture));
    });
    await page.tap('#terminal');
    const during = await page.evaluate(() => [
      window.focusedDuring,
      document.activeElement.classList.contains('xterm-helper-textarea'),
    ]);
    problems.check(during[0] !== null && during[1], `${name}: a tap gave the terminal no focus within it (${during})`);

    const shown = await page.evaluate(layout);
    problems.check(shown.fits && shown.cols >= 20, `${name}: ${shown.cols} columns do not fit the box: ${JSON.stringify(shown)}`);
    problems.check(shown.past.length === 0 && !shown.wide, `${name}: past the screen's edge: ${shown.past.join(', ')}`);
    problems.check(shown.small.length === 0, `${name}: buttons under 44 px: ${shown.small.join(', ')}`);
    await page.screenshot({ path: join(screenshotDir, `phone-${file}.png`) });

    // A long line wraps and reads whole.
    await runFromFile(page, 'negatives.txt', Buffer.from(negatives));
    const expected = gb2312.decode(posixOutput(posixBst, negatives)).split('\r\n').map((row) => row.trimEnd());
    const rows = await screenRows(page);
    problems.check(JSON.stringify(rows) === JSON.stringify(expected), `${name}: the lines read\n${rows.join('\n')}`);
    const wrapped = await page.evaluate(() => {
      const buffer = window.bstPage.terminal.buffer.active;
      return Array.from({ length: buffer.length }, (_, i) => buffer.getLine(i).isWrapped).some(Boolean);
    });
    problems.check(wrapped, `${name}: no line wrapped`);

    // The keyboard open: what is left of the screen.
    const { width, height } = profile.viewport;
    await page.setViewportSize({ width, height: Math.round(height * 0.55) });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const open = await page.evaluate(layout);
    problems.check(open.below.length === 0, `${name}, keyboard open: below the visible part: ${open.below.join(', ')}`);
    problems.check(open.fits, `${name}, keyboard open: the columns do not fit the box`);
    await page.screenshot({ path: join(screenshotDir, `phone-${file}-keyboard-open.png`) });
    await page.setViewportSize(profile.viewport);

    // The key row, at the key wait only.
    for (const [label, code] of keyRow) {
      await runFromFile(page, 'negatives.txt', Buffer.from(negatives));
      const run = await currentRun(page);
      if (label === 'Esc') {
        await page.screenshot({ path: join(screenshotDir, `phone-${file}-key-wait.png`) });
      }
      await page.getByRole('button', { name: label === '↑' ? 'Up arrow' : label, exact: true }).tap();
      const got = await exitStatus(page, run);
      problems.check(got === code, `${name}: the key row's ${label} gave ${got}, not ${code}`);
    }
    const rowShown = await page.evaluate(() => document.getElementById('key-row').getClientRects().length > 0);
    problems.check(!rowShown, `${name}: the key row is shown after the key wait`);
    problems.check(errors.length === 0, `${name}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }

  // On a desktop the page has the focus from the start, and no key row.
  const { page, context } = await openPage(browser, fileUrlOf(pageDir));
  problems.check(
    await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')),
    'on a desktop the terminal has no focus at the start',
  );
  await runFromFile(page, 'negatives.txt', Buffer.from(negatives));
  problems.check(
    await page.evaluate(() => document.getElementById('key-row').getClientRects().length === 0),
    'on a desktop the key row is shown',
  );
  await context.close();
} finally {
  await close();
}
problems.finish(`phones: ${phones.map(([name]) => name).join(', ')}; screenshots in ${screenshotDir}`);
