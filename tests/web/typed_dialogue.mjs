// typed_dialogue.mjs PAGE_DIR POSIX_BST SCREENSHOT
//
// The dialogue typed at the prompts of the page, opened from disk and
// served, as a person does it: the terminal's screen must be the POSIX
// build's transcript in UTF-8 (each prompt followed by the line typed),
// the final key unechoed, its code the exit status the page shows.
// Backspace, Ctrl-U, Ctrl-D and Ctrl-C at a prompt do what a terminal in
// line mode does with them.  A screenshot of the finished dialogue is kept
// in SCREENSHOT, and its Chinese must be glyphs, not boxes.
import { writeFile } from 'node:fs/promises';

import {
  Problems,
  eachWay,
  fileUrlOf,
  gb2312,
  launchBrowser,
  openPage,
  posixOutput,
  pressFinalKey,
  savedOutput,
  screenRows,
  typeLine,
  waitForState,
} from './page_driver.mjs';

const [pageDir, posixBst, screenshotPath] = process.argv.slice(2);
const prompt = '请输入K:';

// The screen a terminal shows: the program's text, each of the first
// prompts followed by the line typed there and its line end (the echo).
function transcript(programBytes, echoed) {
  const parts = gb2312.decode(programBytes).split(prompt);
  let text = parts[0];
  for (let i = 1; i < parts.length; ++i) {
    text += prompt + (i <= echoed.length ? `${echoed[i - 1]}\r\n` : '') + parts[i];
  }
  return text.split('\r\n').map((row) => row.trimEnd());
}

// Each row: the keys typed at each prompt (a line, its keys in
// Playwright's names or as text), the lines as they stand once edited, the
// input the program is given, and the final key with its code.
const worked = ['50', '30', '70', '30', '20', '40', '60', '80', '10', '90', '70'];
const rows = [
  {
    name: 'the worked example, Enter at the end',
    typed: worked.map((line) => [...line]),
    echoed: worked,
    input: worked.map((line) => `${line}\n`).join(''),
    key: { press: 'Enter' },
    code: 13,
    screenshot: true,
  },
  {
    name: 'Backspace and Ctrl-U at the prompts',
    typed: [
      ['5', '9', 'Backspace', '0'],
      ['中', 'Backspace', '7'],
      ['Backspace', 'Backspace', '3'],
      ['1', '2', 'Control+U', '4'],
      ['-', '8', 'Backspace', 'Backspace', '8'],
      ['6', 'Backspace', 'Backspace', 'Backspace', '9'],
      ['1', '1'],
      ['1', '2'],
      ['1', '3'],
      ['1', '4'],
      ['1', '5'],
    ],
    echoed: ['50', '7', '3', '4', '8', '9', '11', '12', '13', '14', '15'],
    input: '50\n7\n3\n4\n8\n9\n11\n12\n13\n14\n15\n',
    key: { press: 'q' },
    code: 113,
  },
];

const problems = new Problems();
const { browser, close } = await launchBrowser();
try {
  await eachWay(pageDir, async (way, url) => {
    for (const row of rows) {
      const { page, context, errors } = await openPage(browser, url);
      for (const keys of row.typed) {
        await typeLine(page, keys);
      }
      await waitForState(page, 'key', 1);
      const expected = transcript(posixOutput(posixBst, row.input), row.echoed);
      const before = await screenRows(page);
      problems.check(
        JSON.stringify(before) === JSON.stringify(expected),
        `${way}, ${row.name}: the screen is\n${before.join('\n')}\nnot\n${expected.join('\n')}`,
      );
      const saved = await savedOutput(page);
      problems.check(
        saved.equals(posixOutput(posixBst, row.input)),
        `${way}, ${row.name}: the saved output is not the POSIX build's bytes`,
      );
      if (row.screenshot && way === 'file://') {
        await writeFile(screenshotPath, await page.locator('#terminal').screenshot());
        const drawn = await chineseDrawn(page);
        problems.check(drawn === '', `${way}: the Chinese is not drawn in glyphs: ${drawn}`);
      }
      const code = await pressFinalKey(page, row.key);
      problems.check(code === row.code, `${way}, ${row.name}: the exit status is ${code}, not ${row.code}`);
      const after = await screenRows(page);
      problems.check(
        JSON.stringify(after) === JSON.stringify(before),
        `${way}, ${row.name}: the key changed the screen:\n${after.join('\n')}`,
      );
      problems.check(errors.length === 0, `${way}, ${row.name}: the page failed: ${errors.join('; ')}`);
      await context.close();
    }
  });

  // Ctrl-D on an empty line ends the input (the turns left repeat the last
  // number); Ctrl-C at a prompt interrupts the run, as SIGINT would; New
  // run starts the dialogue afresh.
  const { page, context } = await openPage(browser, fileUrlOf(pageDir));
  await typeLine(page, ['5']);
  await typeLine(page, ['6']);
  await waitForState(page, 'input', 1);
  await page.keyboard.press('Control+D');
  await waitForState(page, 'key', 1);
  const ended = transcript(posixOutput(posixBst, '5\n6\n'), ['5', '6']);
  const endedScreen = await screenRows(page);
  problems.check(
    JSON.stringify(endedScreen) === JSON.stringify(ended),
    `Ctrl-D: the screen is\n${endedScreen.join('\n')}\nnot\n${ended.join('\n')}`,
  );
  problems.check((await pressFinalKey(page, { press: 'x' })) === 120, 'Ctrl-D: x did not give 120');
  await page.click('#new-run');
  await waitForState(page, 'input', 2);
  problems.check(
    JSON.stringify(await screenRows(page)) === JSON.stringify(['请输入11个数', prompt]),
    'New run: the screen is not the first prompt alone',
  );
  await typeLine(page, ['4', '2']);
  await waitForState(page, 'input', 2);
  await page.keyboard.type('7');
  await page.keyboard.press('Control+C');
  await waitForState(page, 'ended', 2);
  const interrupted = Number(await page.evaluate(() => document.body.dataset.status));
  problems.check(interrupted === 130, `Ctrl-C at a prompt: the status is ${interrupted}, not 130`);
  await context.close();
} finally {
  await close();
}
problems.finish(
  `typed: ${rows.length} dialogues each way, screens as the POSIX transcript, keys unechoed; Ctrl-D, Ctrl-C, New run; screenshot in ${screenshotPath}`,
);

// '' when the first Chinese characters on the screen are glyphs; else what
// is wrong.  A character no font has is drawn as one and the same box
// whatever it is: that holds for two such characters here, so distinct
// pictures for distinct characters are glyphs.  Compares cells of the
// terminal's own picture, and draws the boxes in its font.
async function chineseDrawn(page) {
  const picture = (await page.locator('#terminal .xterm-screen').screenshot()).toString('base64');
  return page.evaluate(async (png) => {
    const terminal = window.bstPage.terminal;
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    const cellWidth = image.width / terminal.cols;
    const cellHeight = image.height / terminal.rows;
    // Row 0 is 请输入11个数: each character two cells wide.
    const cell = (column) =>
      Array.from(context.getImageData(Math.round(column * cellWidth), 0, Math.round(2 * cellWidth), Math.round(cellHeight)).data);
    const cells = [0, 2, 4].map(cell);
    const inked = (pixels) => pixels.some((value, i) => i % 4 !== 3 && value > 128);
    if (!cells.every(inked)) {
      return 'a cell of row 0 is blank';
    }
    const same = (a, b) => a.length === b.length && a.every((value, i) => value === b[i]);
    if (same(cells[0], cells[1]) || same(cells[1], cells[2]) || same(cells[0], cells[2])) {
      return 'two different characters look the same (boxes)';
    }
    const rowStyle = getComputedStyle(document.querySelector('.xterm-rows'));
    const draw = (text) => {
      const box = document.createElement('canvas');
      box.width = 64;
      box.height = 64;
      const pen = box.getContext('2d', { willReadFrequently: true });
      pen.font = `${rowStyle.fontSize} ${rowStyle.fontFamily}`;
      pen.fillStyle = '#000';
      pen.fillText(text, 8, 40);
      return Array.from(pen.getImageData(0, 0, 64, 64).data);
    };
    if (!same(draw('\u0378'), draw('\u0379'))) {
      return 'this browser draws characters it lacks each its own way: the check cannot tell';
    }
    if (same(draw('请'), draw('\u0378'))) {
      return 'the terminal\'s font draws 请 as a box';
    }
    return '';
  }, picture);
}
