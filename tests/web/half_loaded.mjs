// half_loaded.mjs PAGE_DIR POSIX_BST SCREENSHOT_DIR
//
// The page as it loads, and as it fails to.  Opened with its other files
// missing (a zip's index.html opened alone from disk; a partial upload,
// served without bst.js) or with scripts blocked, the page shows only that
// it did not load and what to do, in English and Chinese, and no control
// that would do nothing.  While terminal.js is still on its way, the page
// says it is loading, in the reader's language from the first paint (the
// title and <html lang> too), and the keys typed then reach the program
// as typed input: the POSIX build's bytes for them.
import { copyFile, mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import {
  Problems,
  endInput,
  fileUrlOf,
  launchBrowser,
  posixOutput,
  savedOutput,
  serveFolder,
  stepTimeoutMs,
  waitForState,
} from './page_driver.mjs';

const [pageDir, posixBst, screenshots] = process.argv.slice(2);

const notLoaded = ["bst's page did not load.", 'bst 网页未能加载。'];
const loading = {
  'en-US': ['en', 'bst: a binary search tree', 'Loading bst…'],
  'zh-CN': ['zh-CN', 'bst：二叉查找树', '正在加载 bst……'],
  'zh-TW': ['zh-TW', 'bst：二叉查找樹', '正在載入 bst……'],
};

// A copy of the page's folder with only the files named.
async function partialFolder(files) {
  const folder = await mkdtemp(join(tmpdir(), 'bst-partial-'));
  for (const file of files) {
    await copyFile(join(pageDir, file), join(folder, file));
  }
  return folder;
}

// What the page shows: its visible text, and how many buttons are visible.
const visible = (page) =>
  page.evaluate(() => [
    document.body.innerText.trim(),
    [...document.querySelectorAll('button')].filter((button) => button.checkVisibility()).length,
  ]);

async function newPage(browser, options) {
  const context = await browser.newContext({ viewport: { width: 390, height: 800 }, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  return { context, page, errors };
}

const problems = new Problems();
const { browser, close } = await launchBrowser();
const folders = [];
try {
  const alone = await partialFolder(['index.html']);
  const withoutProgram = await partialFolder((await readdir(pageDir)).filter((file) => file !== 'bst.js'));
  folders.push(alone, withoutProgram);
  const partialUpload = await serveFolder(withoutProgram);
  const ways = [
    ['index.html opened alone', fileUrlOf(alone), {}, 'en-US'],
    ['index.html opened alone', fileUrlOf(alone), {}, 'zh-CN'],
    ['a partial upload, bst.js missing', partialUpload.url, {}, 'zh-CN'],
    ['scripts blocked', fileUrlOf(pageDir), { javaScriptEnabled: false }, 'zh-CN'],
  ];
  for (const [way, url, options, locale] of ways) {
    const { context, page } = await newPage(browser, { locale, ...options });
    await page.goto(url);
    if (options.javaScriptEnabled !== false) {
      await page.waitForFunction(() => document.body.dataset.state === 'not-loaded', undefined, { timeout: stepTimeoutMs });
    }
    const [text, buttons] = await visible(page);
    problems.check(
      notLoaded.every((line) => text.includes(line)) && !text.includes('Loading') && buttons === 0,
      `${way} (${locale}): the page shows ${buttons} buttons and\n${text}`,
    );
    await page.screenshot({ path: join(screenshots, `not-loaded-${way.split(' ')[0]}-${locale}.png`) });
    await context.close();
  }
  await partialUpload.close();

  // terminal.js held back, as on a slow link.
  const server = await serveFolder(pageDir);
  try {
    for (const [locale, [lang, title, says]] of Object.entries(loading)) {
      const { context, page, errors } = await newPage(browser, { locale });
      let release;
      const released = new Promise((resolve) => (release = resolve));
      await context.route('**/terminal.js', async (route) => {
        await released;
        await route.continue();
      });
      await page.goto(server.url, { waitUntil: 'commit' });
      await page.waitForFunction(() => document.getElementById('loading')?.checkVisibility(), undefined, { timeout: stepTimeoutMs });
      const [text, buttons] = await visible(page);
      const head = await page.evaluate(() => [document.documentElement.lang, document.title]);
      problems.check(
        text === says && buttons === 0 && head[0] === lang && head[1] === title,
        `loading in ${locale}: the page shows ${buttons} buttons, ${JSON.stringify(head)} and\n${text}`,
      );
      await page.screenshot({ path: join(screenshots, `loading-${locale}.png`) });
      // Typed while loading: two numbers, a mistake erased.
      await page.keyboard.type('5');
      await page.keyboard.press('Enter');
      await page.keyboard.type('67');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Enter');
      release();
      await waitForState(page, 'input', 1);
      await endInput(page);
      const saved = await savedOutput(page);
      problems.check(saved.equals(posixOutput(posixBst, '5\n6\n')), `loading in ${locale}: the keys typed did not reach the program as 5, 6`);
      const after = await page.evaluate(() => document.title);
      problems.check(after === title, `loading in ${locale}: the title ${title} became ${after}`);
      problems.check(errors.length === 0, `loading in ${locale}: the page failed: ${errors.join('; ')}`);
      await context.close();
    }
  } finally {
    await server.close();
  }
} finally {
  await close();
  for (const folder of folders) {
    await rm(folder, { recursive: true, force: true });
  }
}
problems.finish('half loaded: 4 ways the page fails to load, each saying so; loading in 3 languages, the keys typed kept');
