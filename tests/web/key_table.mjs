// key_table.mjs PAGE_DIR WORKED_EXAMPLE_IN
//
// The final key on the page: the worked example runs from a file, once a
// key, and each key pressed in the terminal must give its code as the exit
// status, with nothing echoed: the screen after the key is the screen
// before it.  The terminal sends its own bytes for each key (an arrow as
// ESC [ A), which the shared key decoder reads as on a UTF-8 terminal; a
// character typed through an input method gives the first byte of its
// GB2312 code, or 0 where GB2312 lacks it (an emoji too).  The page then
// shows the status, which says what gave the code, and offers a new run.
import { readFile } from 'node:fs/promises';

import { Problems, fileUrlOf, launchBrowser, openPage, pressFinalKey, runFromFile, screenRows } from './page_driver.mjs';

const [pageDir, workedExample] = process.argv.slice(2);

// Playwright's name of the key, text an input method puts in, or text put
// in with no key (an emoji picker); the code, and what the status calls
// the key.
const keys = [
  [{ press: 'Enter' }, 13, 'Enter'],
  [{ press: 'Escape' }, 27, 'Esc'],
  [{ press: 'Control+C' }, 3, 'Ctrl-C'],
  [{ press: 'a' }, 97, 'a'],
  [{ press: 'Shift+Z' }, 90, 'Z'],
  [{ press: ' ' }, 32, 'Space'],
  [{ press: 'Tab' }, 9, 'Tab'],
  [{ press: 'Backspace' }, 127, 'Backspace'],
  [{ press: 'F1' }, 0, 'a function, cursor or Alt key'],
  [{ press: 'F5' }, 0, 'a function, cursor or Alt key'],
  [{ press: 'F12' }, 0, 'a function, cursor or Alt key'],
  [{ press: 'ArrowUp' }, 0, 'a function, cursor or Alt key'],
  [{ press: 'Home' }, 0, 'a function, cursor or Alt key'],
  [{ press: 'Delete' }, 0, 'a function, cursor or Alt key'],
  [{ press: 'PageDown' }, 0, 'a function, cursor or Alt key'],
  [{ press: 'Alt+x' }, 0, 'a function, cursor or Alt key'],
  [{ text: '中' }, 0xd6, "the first byte of 中's GB2312 code"],
  [{ text: 'é' }, 0xa8, "the first byte of é's GB2312 code"],
  [{ text: '€' }, 0, '€, a character GB2312 has no code for'],
  [{ text: 'ⅰ' }, 0, 'ⅰ, a character GB2312 has no code for'],
  [{ insert: '😀' }, 0, '😀, a character GB2312 has no code for'],
  [{ insert: '👩\u200d👩\u200d👧' }, 0, '👩, a character GB2312 has no code for'],
];

const problems = new Problems();
const input = await readFile(workedExample);
const { browser, close } = await launchBrowser();
try {
  const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir));
  for (const [key, code, how] of keys) {
    const name = key.press || key.text || key.insert;
    await runFromFile(page, 'numbers.txt', input);
    const before = await screenRows(page);
    const got = await pressFinalKey(page, key);
    problems.check(got === code, `${name}: the exit status is ${got}, not ${code}`);
    const after = await screenRows(page);
    problems.check(JSON.stringify(after) === JSON.stringify(before), `${name} was echoed:\n${after.join('\n')}`);
    // The page shows how the run ended and offers a new one.
    const ending = await page.evaluate(() => [
      document.body.dataset.state,
      document.getElementById('status').textContent,
      document.getElementById('new-run').hidden,
    ]);
    problems.check(
      ending[0] === 'ended' && ending[1] === `bst ended with exit status ${code} (${how}).` && !ending[2],
      `${name}: the page shows ${JSON.stringify(ending)} after the key`,
    );
  }
  problems.check(errors.length === 0, `the page failed: ${errors.join('; ')}`);
  await context.close();
} finally {
  await close();
}
problems.finish(`keys: ${keys.length} keys, each its code, none echoed`);
