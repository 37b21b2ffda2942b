// language.mjs PAGE_DIR WORKED_EXAMPLE_IN
//
// The page's own text in the language the browser prefers: Simplified
// Chinese for Chinese, Traditional for zh-TW, zh-HK and zh-Hant, English
// otherwise; <html lang> follows, the status names the key in it, and the
// switch on the page turns everything to English or back to the reader's
// Chinese, the status already shown included.  The choice is remembered
// across a reload, from disk and served, and a page whose storage is
// blocked still switches.  The program's text is the program's: Simplified
// Chinese either way.
import { readFile } from 'node:fs/promises';

import {
  Problems,
  eachWay,
  fileUrlOf,
  launchBrowser,
  openPage,
  pressFinalKey,
  runFromFile,
  waitForState,
} from './page_driver.mjs';

const [pageDir, workedExample] = process.argv.slice(2);

const english = {
  lang: 'en',
  title: 'bst: a binary search tree',
  button: 'Input from a file',
  ended: 'bst ended with exit status 13 (Enter).',
  switchLabel: '中文',
};
const simplified = {
  lang: 'zh-CN',
  title: 'bst：二叉查找树',
  button: '从文件输入',
  ended: 'bst 已结束，退出状态为 13（回车键）。',
  switchLabel: 'English',
};
const traditional = (lang) => ({
  lang,
  title: 'bst：二叉查找樹',
  button: '從檔案輸入',
  ended: 'bst 已結束，結束狀態為 13（Enter 鍵）。',
  switchLabel: 'English',
});

// The browser's languages (Playwright's locale sets the first); the
// page's text, then after the switch, then after switching back.
const rows = [
  ['zh-CN', simplified, english, simplified],
  ['zh-SG', simplified, english, simplified],
  ['zh-TW', traditional('zh-TW'), english, traditional('zh-TW')],
  ['zh-HK', traditional('zh-HK'), english, traditional('zh-HK')],
  ['zh-Hant', traditional('zh-Hant'), english, traditional('zh-Hant')],
  ['en-US', english, simplified, english],
  ['fr-FR', english, simplified, english],
  ['de-DE', english, simplified, english],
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
const differs = (got, wanted) => JSON.stringify(got) !== JSON.stringify(wanted);

const problems = new Problems();
const worked = await readFile(workedExample);
const { browser, close } = await launchBrowser();
try {
  for (const [locale, first, second, third] of rows) {
    const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir), { locale });
    await runFromFile(page, 'numbers.txt', worked);
    await pressFinalKey(page, { press: 'Enter' });
    const before = await shown(page);
    problems.check(!differs(before, first), `${locale}: the page shows ${JSON.stringify(before)}`);
    await page.click('#language');
    const after = await shown(page);
    problems.check(!differs(after, second), `${locale}, switched: the page shows ${JSON.stringify(after)}`);
    const label = await page.evaluate(() => document.querySelector('.xterm-helper-textarea').getAttribute('aria-label'));
    problems.check(label === (second === english ? 'Terminal input' : '终端输入'), `${locale}, switched: the terminal is labelled ${label}`);
    await page.click('#language');
    const back = await shown(page);
    problems.check(!differs(back, third), `${locale}, switched back: the page shows ${JSON.stringify(back)}`);
    problems.check(errors.length === 0, `${locale}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }

  // The switch remembered: the page reloaded is in the language chosen,
  // from its first paint (the title and <html lang> as the page loads).
  await eachWay(pageDir, async (way, url) => {
    const { page, context, errors } = await openPage(browser, url, { locale: 'en-US' });
    await page.click('#language');
    await page.goto(url, { waitUntil: 'commit' });
    const early = await page.waitForFunction(() => document.title !== '' && [document.documentElement.lang, document.title]);
    const [lang, title] = await early.jsonValue();
    problems.check(lang === 'zh-CN' && title === simplified.title, `${way}: reloaded, the page begins as ${lang}, ${title}`);
    await waitForState(page, 'input', 1);
    const reloaded = await shown(page);
    problems.check(reloaded.lang === 'zh-CN' && reloaded.button === simplified.button, `${way}: reloaded, the page shows ${JSON.stringify(reloaded)}`);
    problems.check(errors.length === 0, `${way}, reloaded: the page failed: ${errors.join('; ')}`);
    await context.close();
  });

  // Storage blocked (a browser's setting, some private windows): the
  // switch works, and a reload is in the browser's language again.
  {
    const context = await browser.newContext({ locale: 'zh-TW' });
    await context.addInitScript(() =>
      Object.defineProperty(window, 'localStorage', {
        get() {
          throw new DOMException('storage is blocked', 'SecurityError');
        },
      }),
    );
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(fileUrlOf(pageDir));
    await waitForState(page, 'input', 1);
    await page.click('#language');
    const switched = await shown(page);
    await page.reload();
    await waitForState(page, 'input', 1);
    const reloaded = await shown(page);
    problems.check(
      switched.lang === 'en' && reloaded.lang === 'zh-TW' && errors.length === 0,
      `storage blocked: switched to ${switched.lang}, reloaded as ${reloaded.lang}; ${errors.join('; ')}`,
    );
    await context.close();
  }
} finally {
  await close();
}
problems.finish(`languages: ${rows.length} locales, each switched and back; remembered from disk and served; storage blocked`);
