// language.mjs PAGE_DIR WORKED_EXAMPLE_IN
//
// The page's own text in the language the browser prefers: Simplified
// Chinese where navigator.languages puts Chinese first of the two, English
// otherwise; <html lang> follows, the status names the key in it, and the
// switch on the page turns everything to the other language, the status
// already shown included.  The program's text is the program's: Chinese
// either way.
import { readFile } from 'node:fs/promises';

import { Problems, fileUrlOf, launchBrowser, openPage, pressFinalKey, runFromFile } from './page_driver.mjs';

const [pageDir, workedExample] = process.argv.slice(2);

const english = {
  lang: 'en',
  title: 'bst: a binary search tree',
  button: 'Input from a file',
  ended: 'bst ended with exit status 13 (Enter).',
  switchLabel: '中文',
};
const chinese = {
  lang: 'zh-CN',
  title: 'bst：二叉搜索树',
  button: '从文件输入',
  ended: 'bst 已结束，退出状态为 13（回车键）。',
  switchLabel: 'English',
};

// The browser's languages (Playwright's locale sets the first); the
// page's text, then the other's after the switch.
const rows = [
  ['zh-CN', chinese, english],
  ['zh-TW', chinese, english],
  ['en-US', english, chinese],
  ['fr-FR', english, chinese],
  ['de-DE', english, chinese],
];

// What the page says of itself.
const shown = (page) =>
  page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    button: document.getElementById('choose-input').textContent,
    ended: document.getElementById('status').textContent,
    switchLabel: document.getElementById('language').textContent,
  }));

const problems = new Problems();
const worked = await readFile(workedExample);
const { browser, close } = await launchBrowser();
try {
  for (const [locale, first, second] of rows) {
    const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir), { locale });
    await runFromFile(page, 'numbers.txt', worked);
    await pressFinalKey(page, { press: 'Enter' });
    const before = await shown(page);
    problems.check(JSON.stringify(before) === JSON.stringify(first), `${locale}: the page shows ${JSON.stringify(before)}`);
    await page.click('#language');
    const after = await shown(page);
    problems.check(JSON.stringify(after) === JSON.stringify(second), `${locale}, switched: the page shows ${JSON.stringify(after)}`);
    const label = await page.evaluate(() => document.querySelector('.xterm-helper-textarea').getAttribute('aria-label'));
    problems.check(label === (second === chinese ? '终端输入' : 'Terminal input'), `${locale}, switched: the terminal is labelled ${label}`);
    problems.check(errors.length === 0, `${locale}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }
} finally {
  await close();
}
problems.finish(`languages: ${rows.length} locales, each switched`);
