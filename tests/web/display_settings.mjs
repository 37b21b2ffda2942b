// display_settings.mjs PAGE_DIR SCREENSHOT_DIR
//
// The page under the system's display settings, emulated in Chromium as
// Windows sets them for a contrast theme (forced colours and more
// contrast), in a light and in a dark theme, set before the page opens and
// switched on while it is open.  The terminal reads as it does otherwise,
// in the system's colours: its text shows once (the rows xterm.js keeps
// for a screen reader add not a pixel); its cursor shows, with the focus
// and without; a selection shows; its border is not the same with the
// focus and without.  With reduced motion the cursor stays on, where
// otherwise it blinks.  Screenshots in SCREENSHOT_DIR.
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';

import {
  Problems,
  colourShares,
  fileUrlOf,
  launchBrowser,
  openPage,
  screenPixels,
  stepTimeoutMs,
  typeLine,
} from './page_driver.mjs';

const [pageDir, screenshotDir] = process.argv.slice(2);

const contrastThemes = [
  // name, Playwright's media emulation, whether it is set before the page opens
  ['light', { forcedColors: 'active', contrast: 'more', colorScheme: 'light' }, true],
  ['dark', { forcedColors: 'active', contrast: 'more', colorScheme: 'dark' }, false],
];

// The terminal's cells on the page, and the cursor's.
function cells() {
  const terminal = window.bstPage.terminal;
  const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
  const buffer = terminal.buffer.active;
  return {
    left: screen.left,
    top: screen.top,
    width: screen.width / terminal.cols,
    height: screen.height / terminal.rows,
    cursor: [buffer.cursorX, buffer.cursorY],
  };
}

// The part of the page that cells [column, column + count) of row take,
// inset pixels in from each side.
function cellClip(geometry, column, row, count = 1, inset = 1) {
  const x = geometry.left + column * geometry.width;
  const y = geometry.top + row * geometry.height;
  return {
    x: Math.ceil(x) + inset,
    y: Math.ceil(y) + inset,
    width: Math.floor(x + count * geometry.width) - Math.ceil(x) - 2 * inset,
    height: Math.floor(y + geometry.height) - Math.ceil(y) - 2 * inset,
  };
}

function share(pixels, colour) {
  return colourShares(pixels).find(([found]) => found === colour)?.[1] || 0;
}

function dominant(pixels) {
  return colourShares(pixels)[0][0];
}

// The system's colours as the browser resolves them now, as 'r,g,b'.
function systemColours() {
  const probe = document.createElement('span');
  document.body.append(probe);
  const colours = {};
  for (const name of ['Canvas', 'CanvasText', 'Highlight']) {
    probe.style.color = name;
    colours[name] = getComputedStyle(probe).color.match(/\d+/g).slice(0, 3).join(',');
  }
  probe.remove();
  return colours;
}

// Whether the cursor's cell shows colour, sampled for a while: one
// boolean per sample, over twice the blink's period (1 s) and more.
async function cursorSamples(page, colour) {
  const geometry = await page.evaluate(cells);
  const clip = cellClip(geometry, ...geometry.cursor);
  const samples = [];
  const end = Date.now() + 2200;
  while (Date.now() < end) {
    samples.push(share(await screenPixels(page, clip), colour) > 0.5);
    await page.waitForTimeout(100);
  }
  return samples;
}

const focusTerminal = (page) => page.focus('.xterm-helper-textarea');
const blurTerminal = (page) => page.focus('#new-run');

const problems = new Problems();
const { browser, close } = await launchBrowser();
try {
  for (const [theme, media, fromTheStart] of contrastThemes) {
    const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir), fromTheStart ? media : {});
    if (!fromTheStart) {
      await page.emulateMedia(media);
    }
    await typeLine(page, ['1', '2']);
    await page.keyboard.type('34');
    // xterm.js brings its rows for a screen reader up to date a while
    // after the output: the fault showed only then.
    await page.waitForFunction(
      () => document.querySelector('.xterm-accessibility-tree')?.textContent.includes('K:34'),
      undefined,
      { polling: 50, timeout: stepTimeoutMs },
    );
    const colours = await page.evaluate(systemColours);
    const box = await page.locator('#terminal').boundingBox();
    const terminalClip = { x: box.x, y: box.y, width: box.width, height: Math.min(box.height, 200) };
    const geometry = await page.evaluate(cells);

    // Without the focus (the cursor then still, an outline).
    await blurTerminal(page);
    const shown = await screenPixels(page, terminalClip);
    await writeFile(join(screenshotDir, `contrast-${theme}.png`), shown.png);
    const style = await page.addStyleTag({ content: '.xterm-accessibility-tree { visibility: hidden }' });
    const withoutReaderRows = await screenPixels(page, terminalClip);
    await style.evaluate((element) => element.remove());
    problems.check(
      shown.png.equals(withoutReaderRows.png),
      `${theme}: the rows kept for a screen reader show over the terminal's (contrast-${theme}.png)`,
    );
    const screen = colourShares(shown);
    problems.check(
      screen[0][0] === colours.Canvas && screen[1][0] === colours.CanvasText,
      `${theme}: the terminal is not Canvas with CanvasText (${colours.Canvas}, ${colours.CanvasText}):` +
        ` ${JSON.stringify(screen.slice(0, 3))}`,
    );
    // An outline, at the cell's very edge.
    const idleCursor = await screenPixels(page, cellClip(geometry, ...geometry.cursor, 1, 0));
    problems.check(
      share(idleCursor, colours.CanvasText) > 0.1,
      `${theme}: the cursor does not show without the focus: ${JSON.stringify(colourShares(idleCursor).slice(0, 3))}`,
    );
    const borderClip = { x: box.x, y: box.y + 20, width: 3, height: 40 };
    const idleBorder = dominant(await screenPixels(page, borderClip));

    await focusTerminal(page);
    const focusedBorder = dominant(await screenPixels(page, borderClip));
    problems.check(
      focusedBorder !== idleBorder && focusedBorder !== colours.Canvas,
      `${theme}: the border is ${idleBorder} without the focus and ${focusedBorder} with it`,
    );
    const blinks = await cursorSamples(page, colours.CanvasText);
    problems.check(blinks.some(Boolean), `${theme}: the cursor never shows with the focus`);

    // A selection: row 1 is 请输入K:12, eight columns.
    const selectionClip = cellClip(geometry, 0, 1, 8);
    const unselected = dominant(await screenPixels(page, selectionClip));
    problems.check(unselected === colours.Canvas, `${theme}: row 1 is ${unselected}, not Canvas`);
    await page.evaluate(() => window.bstPage.terminal.select(0, 1, 8));
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const selected = dominant(await screenPixels(page, selectionClip));
    await page.screenshot({ path: join(screenshotDir, `contrast-${theme}-selection.png`), clip: terminalClip });
    problems.check(
      selected !== colours.Canvas && selected !== colours.CanvasText,
      `${theme}: a selection does not show (its cells are ${selected}; Highlight is ${colours.Highlight})`,
    );
    problems.check(errors.length === 0, `${theme}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }

  // Reduced motion: the cursor (the default, white) on at every sample;
  // otherwise off at some.  Set before the page opens, and switched on
  // while it is open.
  const white = '255,255,255';
  const { page, context } = await openPage(browser, fileUrlOf(pageDir));
  const blinking = await cursorSamples(page, white);
  problems.check(blinking.includes(true) && blinking.includes(false), `the cursor does not blink: ${blinking}`);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  const switched = await cursorSamples(page, white);
  problems.check(switched.every(Boolean), `reduced motion switched on: the cursor blinks still: ${switched}`);
  await context.close();
  const still = await openPage(browser, fileUrlOf(pageDir), { reducedMotion: 'reduce' });
  const fromStart = await cursorSamples(still.page, white);
  problems.check(fromStart.every(Boolean), `reduced motion: the cursor blinks: ${fromStart}`);
  await still.context.close();
} finally {
  await close();
}
problems.finish(
  `display settings: contrast themes ${contrastThemes.map(([name]) => name).join(', ')}, reduced motion;` +
    ` screenshots in ${screenshotDir}`,
);
