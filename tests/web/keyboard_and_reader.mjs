// keyboard_and_reader.mjs PAGE_DIR WORKED_EXAMPLE_IN
//
// The page with a keyboard alone and with a screen reader.  At a prompt
// the browser keeps its own keys (function keys, its Ctrl and Alt
// shortcuts: the page leaves their keydown to it, and nothing of them
// reaches the line) while the line discipline's keys are the terminal's;
// Esc then Tab, and Shift+Tab, leave the terminal (Shift+Tab at the key
// wait too, without ending the run), "New run" can be reached during a
// run, and an Esc does not outlive its run.  Chromium's accessibility tree holds the
// terminal's text (a prompt from the first, a result at the end) as a
// named list that keeps up with the screen, new output goes to a live
// region before the status asks for the key, every control has a name and
// the status is a polite live region.
import { readFile } from 'node:fs/promises';

import {
  Problems,
  currentRun,
  exitStatus,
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
  // Shift+Tab at the key wait leaves the terminal and is no key: the run
  // goes on, and the key pressed back in the terminal ends it.
  await runFromFile(page, 'numbers.txt', worked);
  const keyRun = await currentRun(page);
  await page.focus('.xterm-helper-textarea');
  await page.keyboard.press('Shift+Tab');
  const leftTo = await focused(page);
  const stateAfter = await page.evaluate(() => document.body.dataset.state);
  problems.check(leftTo === 'language' && stateAfter === 'key', `Shift+Tab at the key wait: the focus is at ${leftTo}, the page ${stateAfter}`);
  await page.focus('.xterm-helper-textarea');
  await page.keyboard.press('x');
  const code = await exitStatus(page, keyRun);
  problems.check(code === 120, `after Shift+Tab at the key wait, x gave ${code}`);
  problems.check(errors.length === 0, `the keyboard: the page failed: ${errors.join('; ')}`);
  await context.close();

  // The screen reader: the first prompt, new output in the live region,
  // then the worked example's result.
  const reader = await openPage(browser, fileUrlOf(pageDir));
  await reader.page.waitForFunction(() => document.querySelector('.xterm-accessibility-tree').textContent.includes('请输入K:'));
  problems.check(textOf(await accessibilityTree(reader.page)).includes('请输入K:'), 'the first prompt is not in the accessibility tree');
  // The rows follow the screen once the program waits again, within a
  // moment, not up to a second behind: the reply to a number is in them by
  // the time the next prompt is, though the number's echo was drawn in the
  // frame before.
  await reader.page.keyboard.type('5');
  await screenRows(reader.page);
  await reader.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await reader.page.keyboard.press('Enter');
  await waitForState(reader.page, 'input', 1);
  await reader.page.waitForFunction(() => document.body.dataset.state === 'input' && window.bstPage.terminal.buffer.active.cursorY > 2);
  const lastRow = (await screenRows(reader.page)).at(-2); // the reply to 5
  const prompt = await reader.page
    .waitForFunction((row) => document.querySelector('.xterm-accessibility-tree').textContent.includes(row), lastRow, {
      polling: 10,
      timeout: 300,
    })
    .catch(() => null);
  problems.check(
    prompt !== null,
    `the accessibility tree lags behind "${lastRow}": has xterm.js moved _core._accessibilityManager.value._liveRegionDebouncer._innerRefresh?`,
  );
  await reader.page.waitForFunction(() => document.querySelector('[aria-live="assertive"]').textContent.includes('插入5'), undefined, {
    timeout: 5000,
  });
  // The polite "press one key" comes once the assertive listing is in the
  // live region, so that it cannot cut the listing off.
  await reader.page.evaluate(() => {
    const status = document.getElementById('status');
    new MutationObserver(() => {
      if (status.textContent.startsWith('Press one key')) {
        window.listingFirst = document.querySelector('[aria-live="assertive"]').textContent.includes('中序遍历');
      }
    }).observe(status, { childList: true, characterData: true, subtree: true });
  });
  await runFromFile(reader.page, 'numbers.txt', worked);
  await reader.page.waitForFunction(() => document.querySelector('.xterm-accessibility-tree').textContent.includes('中序遍历'));
  const nodes = await accessibilityTree(reader.page);
  const tree = textOf(nodes);
  const listing = (await screenRows(reader.page)).find((row) => row.includes('中序遍历'));
  problems.check(tree.includes(listing), `the result "${listing}" is not in the accessibility tree`);
  await reader.page.waitForFunction(() => window.listingFirst !== undefined, undefined, { timeout: stepTimeoutMs });
  problems.check(await reader.page.evaluate(() => window.listingFirst), 'the status asked for the key before the listing was announced');
  const list = nodes.find((node) => node.role?.value === 'list');
  problems.check(list?.name?.value === 'Terminal output', `the terminal's rows are a list named ${JSON.stringify(list?.name?.value)}`);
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
