// keyboard_and_reader.mjs PAGE_DIR WORKED_EXAMPLE_IN
//
// The page with a keyboard alone and with a screen reader.  At a prompt
// the browser keeps its own keys (function keys, its Ctrl and Alt
// shortcuts: the page leaves their keydown to it, and nothing of them
// reaches the line) while the line discipline's keys are the terminal's;
// Esc then Tab, and Shift+Tab, leave the terminal, "New run" can be
// reached during a run, and an Esc does not outlive its run.  Chromium's accessibility tree holds the
// terminal's text (a prompt from the first, a result at the end), new
// output goes to a live region, every control has a name and the status
// is a polite live region.
import { readFile } from 'node:fs/promises';

import {
  Problems,
  fileUrlOf,
  launchBrowser,
  openPage,
  runFromFile,
  screenRows,
  stepTimeoutMs,
  typeLine,
  waitForState,
} from './page_driver.mjs';

const [pageDir, workedExample] = process.argv.slice(2);

// Keys the browser keeps at a prompt, in Playwright's names: reload,
// address bar, find, print, help, and a cursor key (the line has none).
const browserKeys = ['F5', 'Control+R', 'Control+L', 'F6', 'Alt+d', 'Control+F', 'Control+P', 'F1', 'ArrowUp', 'PageDown'];

// The keys pressed from the terminal at a prompt; where the focus is then
// (an element's id, or 'terminal').
const waysOut = [
  [['Escape', 'Tab'], 'choose-input'],
  [['Escape', 'Shift+Tab'], 'language'],
  [['Shift+Tab'], 'language'],
  [['Escape', 'Tab', 'Tab', 'Tab'], 'new-run'],
  [['Tab'], 'terminal'],
  [['Escape', '1', 'Tab'], 'terminal'],
];

// Whether the keydown of key was left to the browser, as the window sees
// it; the browser is then kept from acting on it (a reload would end the
// test).
async function leftToBrowser(page, key) {
  await page.evaluate(() => {
    window.keyLeft = null;
    window.addEventListener(
      'keydown',
      (event) => {
        window.keyLeft = !event.defaultPrevented;
        event.preventDefault();
      },
      { once: true },
    );
  });
  await page.keyboard.press(key);
  await page.waitForFunction(() => window.keyLeft !== null, undefined, { polling: 10, timeout: stepTimeoutMs });
  return page.evaluate(() => window.keyLeft);
}

async function focused(page) {
  return page.evaluate(() =>
    document.activeElement.classList.contains('xterm-helper-textarea') ? 'terminal' : document.activeElement.id,
  );
}

// Every name and value in Chromium's accessibility tree, and its nodes.
async function accessibilityTree(page) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  return nodes.filter((node) => !node.ignored);
}
const textOf = (nodes) => nodes.map((node) => `${node.name?.value ?? ''}\n${node.value?.value ?? ''}`).join('\n');

const problems = new Problems();
const worked = await readFile(workedExample);
const { browser, close } = await launchBrowser();
try {
  const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir));
  for (const key of browserKeys) {
    problems.check(await leftToBrowser(page, key), `at a prompt, ${key} is kept from the browser`);
  }
  // None of them reached the line.
  await typeLine(page, ['7']);
  await waitForState(page, 'input', 1);
  const rows = await screenRows(page);
  problems.check(rows[1] === '请输入K:7', `the browser's keys reached the line: ${rows[1]}`);

  for (const [keys, where] of waysOut) {
    await page.focus('.xterm-helper-textarea');
    for (const key of keys) {
      await page.keyboard.press(key);
    }
    const at = await focused(page);
    problems.check(at === where, `${keys.join(' ')} from the terminal: the focus is at ${at}, not ${where}`);
  }
  // Enter on New run, reached from the terminal during a run, starts one.
  await page.focus('.xterm-helper-textarea');
  for (const key of ['Escape', 'Tab', 'Tab', 'Tab', 'Enter']) {
    await page.keyboard.press(key);
  }
  await waitForState(page, 'input', 2);
  // An Esc pressed in one run does not make the first Tab of the next
  // leave the terminal: the new run's line has it.
  await page.keyboard.press('Escape');
  await page.click('#new-run');
  await waitForState(page, 'input', 3);
  await typeLine(page, ['1', 'Tab', '2']);
  await waitForState(page, 'input', 3);
  const afterNewRun = await screenRows(page);
  problems.check(
    (await focused(page)) === 'terminal' && afterNewRun[1] === '请输入K:1       2',
    `Esc, then New run: the first Tab of the new run went elsewhere (${afterNewRun[1]})`,
  );
  problems.check(errors.length === 0, `the keyboard: the page failed: ${errors.join('; ')}`);
  await context.close();

  // The screen reader: the first prompt, new output in the live region,
  // then the worked example's result.
  const reader = await openPage(browser, fileUrlOf(pageDir));
  await reader.page.waitForFunction(() => document.querySelector('.xterm-accessibility-tree').textContent.includes('请输入K:'));
  problems.check(textOf(await accessibilityTree(reader.page)).includes('请输入K:'), 'the first prompt is not in the accessibility tree');
  await typeLine(reader.page, ['5']);
  await reader.page.waitForFunction(() => document.querySelector('[aria-live="assertive"]').textContent.includes('插入5'), undefined, {
    timeout: 5000,
  });
  await runFromFile(reader.page, 'numbers.txt', worked);
  await reader.page.waitForFunction(() => document.querySelector('.xterm-accessibility-tree').textContent.includes('中序遍历'));
  const nodes = await accessibilityTree(reader.page);
  const tree = textOf(nodes);
  const listing = (await screenRows(reader.page)).find((row) => row.includes('中序遍历'));
  problems.check(tree.includes(listing), `the result "${listing}" is not in the accessibility tree`);
  for (const node of nodes.filter((each) => ['button', 'textbox', 'combobox', 'checkbox'].includes(each.role?.value))) {
    problems.check((node.name?.value ?? '').trim() !== '', `a ${node.role.value} has no name`);
  }
  const status = nodes.find((node) => node.role?.value === 'status');
  const live = status?.properties?.find((property) => property.name === 'live')?.value?.value;
  problems.check(live === 'polite', `the status is not a polite live region: ${live}`);
  problems.check(reader.errors.length === 0, `the screen reader: the page failed: ${reader.errors.join('; ')}`);
  await reader.context.close();
} finally {
  await close();
}
problems.finish(
  `keyboard and screen reader: ${browserKeys.length} browser keys at a prompt, ${waysOut.length} ways out, the accessibility tree`,
);
