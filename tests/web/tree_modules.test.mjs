// The tree view's modules in node (node --test), on the program's own
// bytes: the worked example's transcript, and the POSIX build's output for
// random inputs (BST_POSIX names it), cut into pieces anywhere, since the
// page gets the output in pieces of any size.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { inOrder } from '../../src/console/web/page/tree/search_tree.mjs';
import { treeOutline } from '../../src/console/web/page/tree/tree_outline.mjs';
import { treePicture } from '../../src/console/web/page/tree/tree_picture.mjs';
import { TreeRun, announcement } from '../../src/console/web/page/tree/tree_run.mjs';
import { treeWords as en } from '../../src/console/web/page/texts/en.mjs';
import { treeWords as zh } from '../../src/console/web/page/texts/zh-hans.mjs';

const workedOutput = readFileSync(new URL('../data/worked_example.out', import.meta.url));

// Feeds bytes in pieces that end at the offsets of cuts; returns the run
// and the announcements, in English.
function feed(bytes, cuts = []) {
  const run = new TreeRun();
  const said = [];
  let from = 0;
  for (const to of [...cuts, bytes.length]) {
    for (const turn of run.take(bytes.subarray(from, to)) ?? []) {
      said.push(announcement(turn, en));
    }
    from = to;
  }
  return { run, said };
}

// The tree as nested [key, left, right], null for none.
const shape = (node) => (node === null ? null : [node.key, shape(node.left), shape(node.right)]);

// An independent search tree of the numbers, in the same form.
function searchTreeOf(keys) {
  let root = null;
  const insert = (node, key) => {
    if (node === null) {
      return [key, null, null];
    }
    if (key !== node[0]) {
      node[key < node[0] ? 1 : 2] = insert(node[key < node[0] ? 1 : 2], key);
    }
    return node;
  };
  for (const key of keys) {
    root = insert(root, key);
  }
  return root;
}

const workedShape = searchTreeOf([50, 30, 70, 30, 20, 40, 60, 80, 10, 90, 70]);
const workedSaid = [
  'inserted 50 as the root',
  'inserted 30 under 50, left',
  'inserted 70 under 50, right',
  'found 30',
  'inserted 20 under 30, left',
  'inserted 40 under 30, right',
  'inserted 60 under 70, left',
  'inserted 80 under 70, right',
  'inserted 10 under 20, left',
  'inserted 90 under 80, right',
  'found 70',
];

test('the worked example, whole and cut at every byte', () => {
  for (const cuts of [[], Array.from({ length: workedOutput.length - 1 }, (_, i) => i + 1)]) {
    const { run, said } = feed(workedOutput, cuts);
    assert.deepEqual(shape(run.tree.root), workedShape);
    assert.deepEqual(said, workedSaid);
    assert.equal(run.tree.size, 9);
    // Every node numbered, in the listing's order, which is in-order.
    assert.deepEqual(
      inOrder(run.tree).map(({ node }) => node.order),
      [1, 2, 3, 4, 5, 6, 7, 8, 9],
    );
  }
});

test('the text tree names each node and its children, in either language', () => {
  const { run } = feed(workedOutput.subarray(0, workedOutput.indexOf('K=30') + 6));
  const english = treeOutline(run.tree, en);
  assert.match(
    english,
    /^<ul><li><span>50, left 30, right 70<\/span><ul><li><span>30, found<\/span><\/li><li><span>70<\/span>/,
  );
  const chinese = treeOutline(run.tree, zh);
  assert.match(chinese, /<span>50，左 30，右 70<\/span>/);
  assert.equal(announcement(run.tree.last, zh), '找到 30');
  const done = feed(workedOutput).run;
  assert.match(treeOutline(done.tree, en), /<span>50, left 30, right 70, 5th in order<\/span>/);
  assert.match(treeOutline(done.tree, zh), /<span>40，中序第 4<\/span>/);
});

test('an insertion announced in Chinese', () => {
  const { run } = feed(workedOutput.subarray(0, workedOutput.indexOf('\r\n', workedOutput.lastIndexOf('40\r\n')) + 2));
  assert.equal(announcement(run.tree.last, zh), '40 插入在 30 的右边');
  assert.equal(treeOutline(new TreeRun().tree, zh), '<p>树是空的。</p>');
});

test('the picture: one label per key, boxes apart, the marks and a title', () => {
  const { run } = feed(workedOutput.subarray(0, workedOutput.indexOf('K=30') + 6));
  const { svg, width } = treePicture(run.tree, en, { lang: 'en' });
  const labels = [...svg.matchAll(/<g data-key="(-?\d+)">.*?<text [^>]*>(-?\d+)<\/text>/g)];
  assert.deepEqual(
    labels.map((match) => match[2]),
    ['30', '50', '70'],
  );
  assert.ok(labels.every((match) => match[1] === match[2]));
  assert.match(svg, /<title>The search tree of bst's run: 3 keys<\/title>/);
  assert.doesNotMatch(svg, /class=|aria-hidden|style=/);
  // The found node ringed, the path's one edge drawn thick.
  assert.equal((svg.match(/stroke="#1b46b0"/g) || []).length, 2 + 2); // node and ring, legend swatch and ring
  assert.equal((svg.match(/stroke="#b34700" stroke-width="4"/g) || []).length, 1 + 1); // edge, legend
  assert.ok(width >= 240);
});

test('a chain of eleven extreme keys: columns apart, each box wide enough', () => {
  const keys = [-32768, -32767, -20000, -10000, -1, 0, 1, 10000, 20000, 32766, 32767];
  const bytes = Buffer.concat(
    keys.map((key) =>
      Buffer.from(`K=${key}\r\n`.replace('K=', '\xb2\xe9\xd5\xd2\xca\xa7\xb0\xdc!\xb2\xe5\xc8\xeb'), 'latin1'),
    ),
  );
  const { run } = feed(bytes);
  const { svg, height } = treePicture(run.tree, zh, { lang: 'zh-CN' });
  const boxes = [...svg.matchAll(/<g data-key="(-?\d+)"><rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)"/g)];
  assert.equal(boxes.length, 11);
  for (let i = 1; i < boxes.length; ++i) {
    assert.ok(Number(boxes[i][2]) >= Number(boxes[i - 1][2]) + Number(boxes[i - 1][4]), 'boxes overlap');
    assert.ok(Number(boxes[i][3]) > Number(boxes[i - 1][3]), 'a chain goes down');
  }
  assert.ok(Number(boxes[0][4]) >= 6 * 0.6 * 14, 'a box narrower than -32768');
  assert.ok(height > 10 * 52);
  assert.match(svg, /lang="zh-CN"/);
});

// Random inputs through the POSIX build: numbers from the whole range and
// past it (stored as their low 16 bits), repeats, and now and then a letter
// that stops every read after it.
const posix = process.env.BST_POSIX;
test('random inputs through the real program give the search tree of the stored values', { skip: !posix }, () => {
  for (let seed = 1; seed <= 60; ++seed) {
    let state = seed;
    const random = (n) => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state % n;
    };
    const pool = [-32768, 32767, -1, 0, 1, 40000, -40000, 65535, 65536];
    const numbers = [];
    for (let i = 0; i < 11; ++i) {
      const pick = random(4);
      numbers.push(
        pick === 0 && numbers.length > 0
          ? numbers[random(numbers.length)]
          : pick === 1
            ? pool[random(pool.length)]
            : random(200001) - 100000,
      );
    }
    const stopAt = random(5) === 0 ? random(11) : 11;
    const input = numbers.slice(0, stopAt).join('\n') + (stopAt < 11 ? '\nx\n' : '\n');
    const stored = numbers.slice(0, stopAt).map((n) => (n << 16) >> 16);
    while (stored.length < 11) {
      stored.push(stored.length > 0 ? stored[stored.length - 1] : null);
    }
    const result = spawnSync('setsid', ['-w', posix], { input });
    const out = result.stdout;
    const cuts = [random(out.length), random(out.length)].sort((a, b) => a - b);
    const { run } = feed(out, cuts);
    const expected = stored[0] === null ? shape(run.tree.root) : searchTreeOf(stored);
    assert.deepEqual(shape(run.tree.root), expected, `seed ${seed}: input ${JSON.stringify(input)}`);
    assert.equal(run.tree.listed, run.tree.size, `seed ${seed}: the listing incomplete`);
  }
});
