// key_table.mjs PAGE_DIR WORKED_EXAMPLE_IN
//
// The final key on the page: the worked example runs from a file, once a
// key, and each key pressed in the terminal must give its code as the exit
// status, with nothing echoed: the screen after the key is the screen
// before it.  The terminal sends its own bytes for each key (an arrow as
// ESC [ A), which the shared key decoder reads as on a UTF-8 terminal; a
// character typed through an input method gives the first byte of its
// GB2312 code, or 0 where GB2312 lacks it.  The page then shows the status
// and offers a new run.
import { readFile } from 'node:fs/promises';

import { Problems, fileUrlOf, launchBrowser, openPage, pressFinalKey, runFromFile, screenRows } from './page_driver.mjs';

const [pageDir, workedExample] = process.argv.slice(2);

// Playwright's name of the key, or text an input method puts in; the code.
const keys = [
  [{ press: 'Enter' }, 13],
  [{ press: 'Escape' }, 27],
  [{ press: 'Control+C' }, 3],
  [{ press: 'a' }, 97],
  [{ press: 'Shift+Z' }, 90],
  [{ press: ' ' }, 32],
  [{ press: 'Tab' }, 9],
  [{ press: 'Backspace' }, 127],
  [{ press: 'F1' }, 0],
  [{ press: 'F5' }, 0],
  [{ press: 'F12' }, 0],
  [{ press: 'ArrowUp' }, 0],
  [{ press: 'Home' }, 0],
  [{ press: 'Delete' }, 0],
  [{ press: 'PageDown' }, 0],
  [{ press: 'Alt+x' }, 0],
  [{ text: '中' }, 0xd6],
  [{ text: 'é' }, 0xa8],
  [{ text: '€' }, 0],
  [{ text: 'ⅰ' }, 0],
];

const problems = new Problems();
const input = await readFile(workedExample);
const { browser, close } = await launchBrowser();
try {
  const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir));
  for (const [key, code] of keys) {
    const name = key.press || key.text;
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
      ending[0] === 'ended' && ending[1].includes(`exit status ${code} `) && !ending[2],
      `${name}: the page shows ${JSON.stringify(ending)} after the key`,
    );
  }
  problems.check(errors.length === 0, `the page failed: ${errors.join('; ')}`);
  await context.close();
} finally {
  await close();
}
problems.finish(`keys: ${keys.length} keys, each its code, none echoed`);
