// dialogue_from_files.mjs PAGE_DIR POSIX_BST DIALOGUE_INPUTS RANDOM_COUNT
//
// "Input from a file" on the page against `bst < file` of the POSIX build:
// for the shared table of inputs (tests/support/dialogue_inputs) and
// RANDOM_COUNT random ones, "Save the output" must give the POSIX build's
// exact bytes, the screen must show them decoded, and the key must still
// be waited for.  Half of the inputs run with the page opened from disk,
// half with it served; one is dropped on the terminal instead of chosen.
import { spawnSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

import {
  Problems,
  currentRun,
  fileUrlOf,
  gb2312,
  launchBrowser,
  openPage,
  posixOutput,
  pressFinalKey,
  runFromFile,
  savedOutput,
  screenRows,
  serveFolder,
  waitForState,
} from './page_driver.mjs';

const [pageDir, posixBst, dialogueInputs, randomCount] = process.argv.slice(2);

const work = await mkdtemp(join(tmpdir(), 'bst-web-inputs-'));
const listed = spawnSync('bash', [dialogueInputs, work, randomCount, '20'], { encoding: 'utf8' });
if (listed.status !== 0) {
  throw new Error(`${dialogueInputs} failed: ${listed.stderr}`);
}
const paths = listed.stdout.split('\n').filter((path) => path !== '');
const inputs = await Promise.all(
  paths.map(async (path) => {
    const bytes = await readFile(path);
    return { name: basename(path), bytes, expected: posixOutput(posixBst, bytes) };
  }),
);
await rm(work, { recursive: true, force: true });

// The screen shows the bytes decoded: each prompt directly followed by its
// message, as nothing is echoed.
const screenOf = (bytes) => gb2312.decode(bytes).split('\r\n').map((row) => row.trimEnd());

// Drops the file on the terminal, as a person drags it there.
async function dropFile(page, name, bytes) {
  const before = await currentRun(page);
  const transfer = await page.evaluateHandle(
    ([fileName, contents]) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(contents)], fileName));
      return data;
    },
    [name, [...bytes]],
  );
  await page.dispatchEvent('#terminal', 'drop', { dataTransfer: transfer });
  await waitForState(page, 'key', before + 1);
}

// Chromium may drop the eleventh of a page's downloads when they come this
// quickly (seen here, never with ten): each page saves a batch of fewer,
// and the batches take turns between the page opened from disk and the
// page served.
const batchSize = 8;

const problems = new Problems();
const { browser, close } = await launchBrowser();
const server = await serveFolder(pageDir);
let count = 0;
try {
  for (let first = 0; first < inputs.length; first += batchSize) {
    const way = (first / batchSize) % 2 === 0 ? 'file://' : 'http';
    const { page, context, errors } = await openPage(browser, way === 'http' ? server.url : fileUrlOf(pageDir));
    for (const { name, bytes, expected } of inputs.slice(first, first + batchSize)) {
      if (name === 'table.1.in') {
        await dropFile(page, name, bytes);
      } else {
        await runFromFile(page, name, bytes);
      }
      const saved = await savedOutput(page);
      problems.check(saved.equals(expected), `${way}, ${name}: the saved output is not the POSIX build's bytes`);
      const screen = await screenRows(page);
      problems.check(
        JSON.stringify(screen) === JSON.stringify(screenOf(expected)),
        `${way}, ${name}: the screen is\n${screen.join('\n')}`,
      );
      const code = await pressFinalKey(page, { press: 'x' });
      problems.check(code === 120, `${way}, ${name}: x gave ${code}, not 120`);
      ++count;
    }
    problems.check(errors.length === 0, `${way}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }
} finally {
  await server.close();
  await close();
}
problems.check(count === inputs.length, `only ${count} of ${inputs.length} inputs ran`);
problems.finish(
  `files: ${count} inputs (${inputs.length - Number(randomCount)} of the table, ${randomCount} random), saved output as the POSIX build's bytes`,
);
