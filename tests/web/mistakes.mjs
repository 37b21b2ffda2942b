// mistakes.mjs PAGE_DIR POSIX_BST
//
// What the page says when the reader's input is not what the program
// reads.  A line that holds a character no number has (a comma, full-width
// digits from a Chinese keyboard, the full-width space) makes the program
// repeat the last number, as it should: the program is given the line as
// typed (the POSIX build's bytes for it), and a hint under the terminal
// says why, in the page's language (switched with it), until a new run; a
// line of numbers alone brings none.  A folder, or a file that has gone, dropped on the
// terminal: the status says it could not be read, and the run goes on.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import {
  Problems,
  currentRun,
  fileUrlOf,
  launchBrowser,
  openPage,
  posixOutput,
  runFromFile,
  savedOutput,
  typeLine,
  waitForState,
} from './page_driver.mjs';

const [pageDir, posixBst] = process.argv.slice(2);

const hints = {
  'en-US': 'A character that is not part of a number',
  'zh-CN': '输入中含有不属于整数的字符',
  'zh-TW': '輸入中含有不屬於整數的字元',
};

// Each row: the line typed at the first prompt, and the browser's language.
const lines = [
  ['１２', 'zh-CN'],
  ['12,34', 'en-US'],
  ['5\u30006', 'zh-TW'],
  ['12abc', 'en-US'],
];

const hintShown = (page) =>
  page.evaluate(() => {
    const hint = document.getElementById('hint');
    return hint.checkVisibility() ? hint.textContent : null;
  });

// Drops paths on the terminal as the desktop does, through Chromium's own
// drag and drop.
async function dropOnTerminal(page, paths) {
  const box = await page.locator('#terminal').boundingBox();
  const session = await page.context().newCDPSession(page);
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', { type, ...at, data });
  }
  await session.detach();
}

const problems = new Problems();
const { browser, close } = await launchBrowser();
const folder = await mkdtemp(join(tmpdir(), 'bst-dropped-'));
try {
  for (const [line, locale] of lines) {
    const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir), { locale });
    await typeLine(page, [...line]);
    // The rest of the run reads no number: the program goes on to the key.
    await waitForState(page, 'key', 1);
    const saved = await savedOutput(page);
    problems.check(saved.equals(posixOutput(posixBst, `${line}\n`)), `${JSON.stringify(line)}: the program was not given the line as typed`);
    const hint = await hintShown(page);
    problems.check(hint?.startsWith(hints[locale]), `${JSON.stringify(line)} in ${locale}: the hint is ${JSON.stringify(hint)}`);
    await page.click('#language');
    const switched = await hintShown(page);
    const other = hints[locale === 'en-US' ? 'zh-CN' : 'en-US'];
    problems.check(switched?.startsWith(other), `${JSON.stringify(line)} in ${locale}, switched: the hint is ${JSON.stringify(switched)}`);
    await page.click('#new-run');
    await waitForState(page, 'input', 2);
    problems.check((await hintShown(page)) === null, `${JSON.stringify(line)}: the hint outlived its run`);
    problems.check(errors.length === 0, `${JSON.stringify(line)}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }

  const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir));
  await typeLine(page, ['1', '2', ' ', '3', '4']);
  await waitForState(page, 'input', 1);
  problems.check((await hintShown(page)) === null, 'numbers alone brought the hint');
  // A file with a comma in it brings it too.
  await runFromFile(page, 'numbers.txt', '1,2\n');
  problems.check((await hintShown(page))?.startsWith(hints['en-US']), 'a file with a comma brought no hint');

  // A folder and a file that has gone, dropped: the run goes on.
  await page.click('#new-run');
  await waitForState(page, 'input', 3);
  for (const [what, path] of [
    ['a folder', folder],
    ['a file that has gone', join(folder, 'gone.txt')],
  ]) {
    await dropOnTerminal(page, [path]);
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('could not be read'), undefined, {
      timeout: 5000,
    });
    const state = [await currentRun(page), await page.evaluate(() => document.body.dataset.state)];
    problems.check(state[0] === 3 && state[1] === 'input', `${what} dropped: the page is at run ${state[0]}, ${state[1]}`);
  }
  // A file that is there, dropped, runs.
  const numbers = join(folder, 'numbers.txt');
  await writeFile(numbers, '50 30 70 30 20 40 60 80 10 90 70\n');
  await dropOnTerminal(page, [numbers]);
  await waitForState(page, 'key', 4);
  problems.check(errors.length === 0, `drops: the page failed: ${errors.join('; ')}`);
  await context.close();
} finally {
  await close();
  await rm(folder, { recursive: true, force: true });
}
problems.finish(`mistakes: ${lines.length} lines without a number, each with its hint; a folder and a missing file dropped`);
