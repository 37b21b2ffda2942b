// phone.mjs PAGE_DIR POSIX_BST SCREENSHOT_DIR
//
// The page on a phone, in Playwright's profiles of phones (touch, a
// phone's viewport and scale): the terminal's columns fit its box and the
// screen, nothing goes past the screen's edge, a long line of the program
// wraps and reads whole; the page takes no focus from script, a tap on
// the terminal gives it the focus within the tap (a phone then opens its
// keyboard); every button is at least 44 px both ways; with the keyboard
// open, held upright and sideways (about 175 px of an iPhone 14 left),
// the prompt line and the status are in view at the prompts, and the
// status and the key row at the key wait, as Chromium shows the page and
// as Safari does (its visual viewport played, offset and all); a tap on a
// button as the keyboard closes is the button's; at the key wait a row of
// the keys a phone keyboard lacks sends them.  Screenshots in
// SCREENSHOT_DIR.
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
  typeLine,
  waitForState,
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
    wide: document.documentElement.scrollWidth > window.innerWidth,
  };
}

// The phone held upright and sideways: the window's size, and the part
// of it left visible with the keyboard open (about 175 px of an iPhone 14
// held sideways).
function shapes(profile) {
  const { width, height } = profile.viewport;
  const sideways = { width: Math.round(height * 1.13), height: Math.round(width * 0.872) };
  return [
    ['upright', profile.viewport, { width, height: Math.round(height * 0.55) }],
    ['sideways', sideways, { width: sideways.width, height: 175 }],
  ];
}

// What of the prompt line (the cursor's row), the status and the controls
// lies outside the part of the page that is visible, as the visual
// viewport gives it (its offset included).
function outOfView() {
  const terminal = window.bstPage.terminal;
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  const rowHeight = screen.height / terminal.rows;
  const top = screen.top + terminal.buffer.active.cursorY * rowHeight;
  const parts = [['prompt line', { top, bottom: top + rowHeight }]];
  const keyRow = document.getElementById('key-row');
  const ids = keyRow.getClientRects().length > 0 ? ['status', 'key-row'] : ['status', 'new-run'];
  for (const id of ids) {
    parts.push([id, document.getElementById(id).getBoundingClientRect()]);
  }
  const viewport = window.visualViewport;
  return parts
    .filter(([, box]) => box.top < viewport.offsetTop - 0.5 || box.bottom > viewport.offsetTop + viewport.height + 0.5)
    .map(([part, box]) => `${part} at ${Math.round(box.top)}-${Math.round(box.bottom)}`)
    .concat(`(visible ${Math.round(viewport.offsetTop)}-${Math.round(viewport.offsetTop + viewport.height)})`);
}

const settle = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// A run typed at the prompts on the phone's keyboard, which open() opens:
// at a prompt two lines down, and at the key wait, the prompt line (or the
// key row) and the status are in view, and the columns fit.
async function keyboardOpen(page, name, screenshot, open) {
  // Tapped with the terminal's focus (on a phone, as its keyboard closes).
  const before = await currentRun(page);
  await page.getByRole('button', { name: 'New run' }).tap();
  await waitForState(page, 'input', before + 1);
  await page.tap('#terminal');
  await open();
  await settle(page);
  for (const number of ['1', '2']) {
    await typeLine(page, [...number]);
  }
  await waitForState(page, 'input', await currentRun(page));
  await settle(page);
  const atPrompt = await page.evaluate(outOfView);
  problems.check(atPrompt.length === 1, `${name}, keyboard open, at a prompt: out of view: ${atPrompt.join(', ')}`);
  const { fits } = await page.evaluate(layout);
  problems.check(fits, `${name}, keyboard open: the columns do not fit the box`);
  await page.screenshot({ path: join(screenshotDir, screenshot) });
  for (const number of ['3', '4', '5', '6', '7', '8', '9', '10', '11']) {
    await typeLine(page, [...number]);
  }
  await waitForState(page, 'key', await currentRun(page));
  await settle(page);
  const atKey = await page.evaluate(outOfView);
  problems.check(atKey.length === 1, `${name}, keyboard open, at the key wait: out of view: ${atKey.join(', ')}`);
}

// Safari keeps the page's size with the keyboard open, and shows the
// part at its visual viewport's offset, which Chromium cannot be made to
// do: its visual viewport is played here, before the page's scripts run,
// and openKeyboard(height, offset) opens the keyboard.
function playSafarisViewport() {
  const real = window.visualViewport;
  const played = new EventTarget();
  let open = null;
  for (const name of ['width', 'height', 'offsetLeft', 'offsetTop', 'pageLeft', 'pageTop', 'scale']) {
    Object.defineProperty(played, name, { get: () => (open && name in open ? open[name] : real[name]) });
  }
  for (const type of ['resize', 'scroll']) {
    real.addEventListener(type, () => played.dispatchEvent(new Event(type)));
  }
  Object.defineProperty(window, 'visualViewport', { get: () => played });
  window.openKeyboard = (height, offsetTop) => {
    open = { height, offsetTop, pageTop: window.scrollY + offsetTop, scale: 1 };
    played.dispatchEvent(new Event('resize'));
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

    // The keyboard open, held upright and sideways: Chromium makes the
    // page the part of the screen left visible.
    for (const [shape, full, visible] of shapes(profile)) {
      await page.setViewportSize(full);
      await keyboardOpen(page, `${name}, ${shape}`, `phone-${file}-${shape}-keyboard-open.png`, async () => {
        await page.setViewportSize(visible);
      });
    }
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

  // Safari, upright and sideways, the part shown at the top of the page
  // and at its foot (as it pans to a focused line low on the page).
  for (const [name, profile] of phones.slice(0, 1)) {
    for (const [shape, full, visible] of shapes(profile)) {
      const context = await browser.newContext({ ...profile, viewport: full, locale: 'en-US' });
      await context.addInitScript(playSafarisViewport);
      const page = await context.newPage();
      await page.goto(fileUrlOf(pageDir));
      await waitForState(page, 'input', 1);
      for (const [where, offset] of [['top', 0], ['foot', full.height - visible.height]]) {
        const file = `phone-Safari-${name.replace(/ /g, '-')}-${shape}-${where}.png`;
        await keyboardOpen(page, `Safari on ${name}, ${shape}, shown at the ${where}`, file, () =>
          page.evaluate(([height, offsetTop]) => window.openKeyboard(height, offsetTop), [visible.height, offset]),
        );
      }
      await context.close();
    }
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
