// tree_view.mjs PAGE_DIR WORKED_EXAMPLE_IN SCREENSHOT_DIR
//
// The tree the page draws of the run: its text tree (the nested lists a
// screen reader reads) after each of the worked example's first numbers
// and at its end, the found node marked, one line said per number; random
// inputs, typed, pasted and from a file, against a search tree built here
// from the numbers as the program stores them (16 bits, signed); the saved
// SVG; New run; Chinese, Simplified and Traditional; sorted extremes on a
// 320 px phone, within the tree's own box; printing.  Screenshots in
// SCREENSHOT_DIR.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

import { devices } from 'playwright-core';

import {
  Problems,
  fileUrlOf,
  launchBrowser,
  openPage,
  paste,
  runFromFile,
  stepTimeoutMs,
  typeLine,
  waitForState,
} from './page_driver.mjs';

const [pageDir, workedExample, screenshotDir] = process.argv.slice(2);

// The label of a node in the text tree, in each language: its key and its
// children's.
const labels = {
  en: /^(-?\d+)(?:, left (-?\d+))?(?:, right (-?\d+))?/,
  zh: /^(-?\d+)(?:，左 (-?\d+))?(?:，右 (-?\d+))?/,
};

// A search tree as nested [key, left, right], null for none.
function searchTreeOf(keys) {
  const insert = (node, key) => {
    if (node === null) {
      return [key, null, null];
    }
    if (key !== node[0]) {
      const side = key < node[0] ? 1 : 2;
      node[side] = insert(node[side], key);
    }
    return node;
  };
  return keys.reduce(insert, null);
}

// What the program stores of a number: its low 16 bits, signed.
const stored = (number) => (number << 16) >> 16;

// The tree view, which the page fetches at the reader's first move, there.
async function waitForTree(page) {
  await page.waitForFunction(() => document.body.dataset.tree === 'ready', undefined, { timeout: stepTimeoutMs });
}

// The text tree, as [key, left, right]; the labels that do not name their
// nested items as their children go into problems.
async function textTree(page, language, problems, what) {
  await waitForTree(page);
  const outline = await page.evaluate(() => {
    const itemOf = (li) => ({
      label: li.querySelector(':scope > span').textContent,
      children: [...li.querySelectorAll(':scope > ul > li')].map(itemOf),
    });
    const top = document.querySelector('#tree-text > ul > li');
    return top === null ? null : itemOf(top);
  });
  const shapeOf = (item) => {
    const [, key, left, right] = labels[language].exec(item.label) || [];
    const named = [left, right].filter((child) => child !== undefined).map(Number);
    const nested = item.children.map((child) => shapeOf(child));
    problems.check(
      key !== undefined && JSON.stringify(named) === JSON.stringify(nested.map((child) => child[0])),
      `${what}: "${item.label}" does not name its children ${nested.map((child) => child[0])}`,
    );
    const side = (number) =>
      number === undefined ? null : nested.find((child) => child[0] === Number(number)) || null;
    return [Number(key), side(left), side(right)];
  };
  return outline === null ? null : shapeOf(outline);
}

const labelOf = (page, key) =>
  waitForTree(page).then(() =>
    page.evaluate(
      (wanted) =>
        [...document.querySelectorAll('#tree-text span')]
          .map((span) => span.textContent)
          .find((label) => label.split(/[,，]/)[0] === wanted),
      String(key),
    ),
  );

// Every line the announcer says from now on, in window.said.
const listen = (page) =>
  page.evaluate(() => {
    window.said = [];
    new MutationObserver(() => {
      const line = document.getElementById('tree-announcer').textContent;
      if (line !== '') {
        window.said.push(line);
      }
    }).observe(document.getElementById('tree-announcer'), { childList: true, characterData: true, subtree: true });
  });
const said = (page, count) =>
  page
    .waitForFunction((wanted) => window.said.length >= wanted && window.said, count, { timeout: stepTimeoutMs })
    .then((handle) => handle.jsonValue());

// The saved picture, parsed by the browser: its title, language, and the
// key of each node with the text in its box; whatever would keep it from
// showing on its own.
async function savedPicture(page) {
  await waitForTree(page);
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: stepTimeoutMs }),
    page.click('#save-tree'),
  ]);
  const text = (await readFile(await download.path())).toString('utf8');
  await download.delete();
  return page.evaluate((svg) => {
    const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml');
    const root = parsed.documentElement;
    return {
      name: root.localName,
      error: parsed.querySelector('parsererror') !== null,
      title: root.querySelector('title')?.textContent,
      lang: root.getAttribute('lang'),
      nodes: [...root.querySelectorAll('g[data-key]')].map((group) => [
        group.dataset.key,
        group.querySelector('text').textContent,
      ]),
      texts: [...root.querySelectorAll('text')].map((text) => text.textContent),
      styled: root.querySelector('[class], [style], [aria-hidden]') !== null,
    };
  }, text);
}

const problems = new Problems();
const worked = (await readFile(workedExample, 'latin1')).trim().split('\n');
const { browser, close } = await launchBrowser();
try {
  // The worked example typed, in English: live after each number.
  {
    const { page, errors } = await openPage(browser, fileUrlOf(pageDir));
    await listen(page);
    const growing = [
      [[50, null, null], '50, new', 'inserted 50 as the root'],
      [[50, [30, null, null], null], '30, new', 'inserted 30 under 50, left'],
      [[50, [30, null, null], [70, null, null]], '70, new', 'inserted 70 under 50, right'],
      [[50, [30, null, null], [70, null, null]], '30, found', 'found 30'],
    ];
    for (const [turn, [shape, label, line]] of growing.entries()) {
      await typeLine(page, worked[turn]);
      await waitForState(page, 'input');
      const what = `worked example, after ${turn + 1} numbers`;
      const tree = await textTree(page, 'en', problems, what);
      problems.check(
        JSON.stringify(tree) === JSON.stringify(shape),
        `${what}: the text tree is ${JSON.stringify(tree)}`,
      );
      const shown = await labelOf(page, worked[turn]);
      problems.check(shown === label, `${what}: ${worked[turn]} reads "${shown}", not "${label}"`);
      const lines = await said(page, turn + 1);
      problems.check(lines[turn] === line && lines.length === turn + 1, `${what}: said ${JSON.stringify(lines)}`);
    }
    // The found node ringed in the picture (two outlines), the path's
    // edge from 50 drawn thick.
    const picture = await page.evaluate(() => ({
      rings: document.querySelectorAll('#tree-picture g[data-key="30"] rect').length,
      thick: [...document.querySelectorAll('#tree-picture line')].filter(
        (line) => line.getAttribute('stroke-width') === '4',
      ).length,
    }));
    problems.check(
      picture.rings === 2 && picture.thick === 1,
      `worked example: the found 30 drawn as ${JSON.stringify(picture)}`,
    );
    for (const number of worked.slice(4)) {
      await typeLine(page, number);
    }
    await waitForState(page, 'key');
    const tree = await textTree(page, 'en', problems, 'worked example');
    const expected = searchTreeOf(worked.map(Number));
    problems.check(
      JSON.stringify(tree) === JSON.stringify(expected),
      `worked example: the text tree is ${JSON.stringify(tree)}`,
    );
    const items = await page.evaluate(() => document.querySelectorAll('#tree-text li').length);
    problems.check(items === 9, `worked example: ${items} nodes, not 9`);
    const root = await labelOf(page, 50);
    problems.check(root === '50, left 30, right 70, 5th in order', `worked example: the root reads "${root}"`);
    // What a screen reader meets: a named region of lists, never live
    // itself; the announcer outside the panel, which may be closed.
    const aria = await page.locator('#tree-text').ariaSnapshot();
    problems.check(
      aria.includes('region "The tree as text"') && aria.includes('text: 50, left 30, right 70, 5th in order'),
      `worked example: the accessibility tree has\n${aria}`,
    );
    const pictured = await page.locator('#tree-picture').ariaSnapshot();
    problems.check(
      pictured.includes('group "The tree as a picture"') &&
        /img "The search tree of bst'+s run: 9 keys"/.test(pictured),
      `worked example: the picture reads\n${pictured}`,
    );
    const live = await page.evaluate(() => [
      document.querySelector('#tree-panel [aria-live], #tree-panel[aria-live]') !== null,
      document.getElementById('tree-announcer').closest('#tree-panel') !== null,
    ]);
    problems.check(!live[0] && !live[1], `worked example: live parts of the panel ${live}`);
    const lines = await said(page, 11);
    problems.check(lines.length === 11 && lines[10] === 'found 70', `worked example: said ${JSON.stringify(lines)}`);
    await page.screenshot({ path: join(screenshotDir, 'tree-wide.png') });

    const saved = await savedPicture(page);
    const keys = [10, 20, 30, 40, 50, 60, 70, 80, 90].map(String);
    problems.check(
      saved.name === 'svg' && !saved.error && !saved.styled && saved.lang === 'en' && /9 keys/.test(saved.title),
      `the saved SVG: ${JSON.stringify(saved)}`,
    );
    problems.check(
      JSON.stringify(saved.nodes) === JSON.stringify(keys.map((key) => [key, key])) &&
        keys.every((key) => saved.texts.filter((text) => text === key).length === 1),
      `the saved SVG labels its keys ${JSON.stringify(saved.nodes)}`,
    );
    problems.check(
      ['new', 'found', 'search path'].every((word) => saved.texts.includes(word)),
      `the saved SVG's legend: ${saved.texts}`,
    );

    // Printed, the tree is there even behind its closed switch.
    await page.click('#tree-switch');
    await page.emulateMedia({ media: 'print' });
    const printed = await page.evaluate(
      () => document.querySelector('#tree-picture svg').getBoundingClientRect().height,
    );
    problems.check(printed > 100, `printed, the tree is ${printed} px high`);
    await page.emulateMedia({ media: 'screen' });

    // New run: an empty tree, and what was still to be said of the last
    // run's eleven numbers from a file is never said.
    await runFromFile(page, 'worked.txt', Buffer.from(worked.join('\n') + '\n'));
    await listen(page);
    await page.click('#new-run');
    await waitForState(page, 'input');
    await page.waitForTimeout(1500);
    const cleared = await page.evaluate(() => ({
      text: document.getElementById('tree-text').textContent,
      picture: document.querySelector('#tree-picture svg') !== null,
      save: document.getElementById('save-tree').disabled,
      announcer: document.getElementById('tree-announcer').textContent,
      said: window.said,
    }));
    problems.check(
      cleared.text === 'The tree is empty.' &&
        !cleared.picture &&
        cleared.save &&
        cleared.announcer === '' &&
        cleared.said.length === 0,
      `after New run: ${JSON.stringify(cleared)}`,
    );
    problems.check(errors.length === 0, `worked example: ${errors}`);
  }

  // Random numbers, from a file, typed and pasted: repeats, the ends of
  // the 16-bit range and numbers past it.
  {
    const { page, errors } = await openPage(browser, fileUrlOf(pageDir));
    const extremes = [-32768, 32767, -32767, -1, 0, 1, 32768, 40000, -40000, 65535, 65536, 99999];
    for (let seed = 1; seed <= 36; ++seed) {
      let state = seed * 7919;
      const random = (n) => {
        state = (state * 48271) % 2147483647;
        return state % n;
      };
      const numbers = [];
      for (let i = 0; i < 11; ++i) {
        const pick = random(3);
        numbers.push(
          pick === 0 && i > 0
            ? numbers[random(i)]
            : pick === 1
              ? extremes[random(extremes.length)]
              : random(140001) - 70000,
        );
      }
      const how = seed % 3 === 0 ? 'typed' : seed % 6 === 1 ? 'pasted' : 'file';
      if (how === 'file') {
        await runFromFile(page, `seed-${seed}.txt`, Buffer.from(numbers.join(seed % 2 === 0 ? '\n' : ' ') + '\n'));
      } else {
        await page.click('#new-run');
        if (how === 'typed') {
          for (const number of numbers) {
            await typeLine(page, String(number));
          }
        } else {
          await waitForState(page, 'input');
          await paste(page, numbers.join('\n') + '\n');
        }
        await waitForState(page, 'key');
      }
      const what = `seed ${seed} (${how}: ${numbers.join(' ')})`;
      const tree = await textTree(page, 'en', problems, what);
      const expected = searchTreeOf(numbers.map(stored));
      problems.check(
        JSON.stringify(tree) === JSON.stringify(expected),
        `${what}: the text tree is ${JSON.stringify(tree)}`,
      );
      const boxes = await page.evaluate(() => document.querySelectorAll('#tree-picture g[data-key]').length);
      problems.check(boxes === new Set(numbers.map(stored)).size, `${what}: ${boxes} boxes in the picture`);
    }
    // A letter stops every read after 12: each later turn finds 12 again,
    // said once with its count.
    await listen(page);
    await runFromFile(page, 'letter.txt', Buffer.from('12abc\n'));
    const tree = await textTree(page, 'en', problems, '12abc');
    const label = await labelOf(page, 12);
    const lines = await said(page, 2);
    problems.check(
      JSON.stringify(tree) === '[12,null,null]' && label === '12, found, 1st in order',
      `12abc: the text tree is ${JSON.stringify(tree)}, 12 reads "${label}"`,
    );
    problems.check(
      JSON.stringify(lines) === JSON.stringify(['inserted 12 as the root', 'found 12, 10 times']),
      `12abc: said ${JSON.stringify(lines)}`,
    );
    problems.check(errors.length === 0, `random inputs: ${errors}`);
  }

  // Chinese: the labels, the line said, the picture's legend and title.
  {
    const { page, errors } = await openPage(browser, fileUrlOf(pageDir), {
      locale: 'zh-CN',
      viewport: { width: 1280, height: 800 },
    });
    await listen(page);
    await runFromFile(page, 'worked.txt', Buffer.from(worked.join('\n') + '\n'));
    const tree = await textTree(page, 'zh', problems, 'Chinese');
    problems.check(
      JSON.stringify(tree) === JSON.stringify(searchTreeOf(worked.map(Number))),
      `Chinese: the text tree is ${JSON.stringify(tree)}`,
    );
    const root = await labelOf(page, 50);
    problems.check(root === '50，左 30，右 70，中序第 5', `Chinese: the root reads "${root}"`);
    const lines = await said(page, 6);
    problems.check(
      lines[5] === '40 插入在 30 的右边' && lines[3] === '找到 30',
      `Chinese: said ${JSON.stringify(lines)}`,
    );
    const region = await page.getAttribute('#tree-text', 'aria-label');
    problems.check(region === '树的文字', `Chinese: the text tree is named "${region}"`);
    const saved = await savedPicture(page);
    problems.check(
      saved.lang === 'zh-CN' &&
        /9 个键/.test(saved.title) &&
        ['新插入', '找到', '查找路径'].every((word) => saved.texts.includes(word)),
      `Chinese: the saved SVG ${JSON.stringify(saved)}`,
    );
    await page.screenshot({ path: join(screenshotDir, 'tree-chinese.png') });
    // The switch to English says the tree in English.
    await page.click('#language');
    const english = await labelOf(page, 50);
    problems.check(
      english === '50, left 30, right 70, 5th in order',
      `Chinese, then English: the root reads "${english}"`,
    );
    problems.check(errors.length === 0, `Chinese: ${errors}`);
  }

  // Traditional Chinese, for a reader whose Chinese it is.
  {
    const { page, errors } = await openPage(browser, fileUrlOf(pageDir), { locale: 'zh-TW' });
    await listen(page);
    await runFromFile(page, 'worked.txt', Buffer.from(worked.join('\n') + '\n'));
    const root = await labelOf(page, 50);
    const lines = await said(page, 6);
    const legend = await page.evaluate(() => document.getElementById('tree-legend').textContent);
    problems.check(
      root === '50，左 30，右 70，中序第 5' && lines[5] === '40 插入在 30 的右邊' && legend.includes('查找路徑'),
      `Traditional Chinese: the root reads "${root}", said ${JSON.stringify(lines)}, the legend ${legend}`,
    );
    const saved = await savedPicture(page);
    problems.check(
      saved.lang === 'zh-TW' && /9 個鍵/.test(saved.title),
      `Traditional Chinese: the saved SVG ${JSON.stringify(saved)}`,
    );
    problems.check(errors.length === 0, `Traditional Chinese: ${errors}`);
  }

  // A 320 px phone, sorted extremes: a chain of eleven in the tree's own
  // box, which scrolls; the page never sideways, the keys no smaller than
  // the least scale.
  {
    const profile = { ...devices['Pixel 7'], viewport: { width: 320, height: 640 } };
    const { page, errors } = await openPage(browser, fileUrlOf(pageDir), profile);
    const closed = await page.getAttribute('#tree-switch', 'aria-expanded');
    problems.check(closed === 'false', `320 px: the tree is open at first (${closed})`);
    await page.tap('#tree-switch');
    const sorted = [-32768, -32767, -20000, -10000, -1, 0, 1, 10000, 20000, 32766, 32767];
    await runFromFile(page, 'sorted.txt', Buffer.from(sorted.join('\n') + '\n'));
    await waitForTree(page);
    const fit = await page.evaluate(() => {
      const box = document.getElementById('tree-picture');
      const frame = box.getBoundingClientRect();
      const svg = box.querySelector('svg');
      const scale = svg.getBoundingClientRect().width / Number(svg.getAttribute('width'));
      return {
        pageWide: document.documentElement.scrollWidth > window.innerWidth,
        boxInside:
          frame.left >= 0 &&
          frame.right <= window.innerWidth + 0.5 &&
          frame.bottom <= window.visualViewport.height + 0.5,
        scrolls: box.scrollWidth > box.clientWidth && box.scrollHeight > box.clientHeight,
        scale,
        // The last number's node scrolled into the box.
        lastShown: (() => {
          const last = box.querySelector('g[data-key="32767"]').getBoundingClientRect();
          return (
            last.left >= frame.left && last.right <= frame.right && last.top >= frame.top && last.bottom <= frame.bottom
          );
        })(),
        terminalRows: window.bstPage.terminal.rows,
      };
    });
    problems.check(
      !fit.pageWide && fit.boxInside && fit.scrolls && fit.scale >= 0.74 && fit.lastShown && fit.terminalRows >= 3,
      `320 px, sorted extremes: ${JSON.stringify(fit)}`,
    );
    const tree = await textTree(page, 'en', problems, '320 px');
    problems.check(
      JSON.stringify(tree) === JSON.stringify(searchTreeOf(sorted)),
      `320 px: the text tree is ${JSON.stringify(tree)}`,
    );
    await page.screenshot({ path: join(screenshotDir, 'tree-phone-320.png') });
    problems.check(errors.length === 0, `320 px: ${errors}`);
  }
} finally {
  await close();
}
problems.finish(
  'Tree view: live after each number, equal to the search tree of what was stored, typed, pasted and from files; saved, printed, cleared; Chinese; a 320 px phone',
);
