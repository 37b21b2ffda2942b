// The tree as an SVG picture: each node a box with its key, in its in-order
// column and at its depth's row, so that no two boxes overlap and the
// listing reads left to right; edges from parent to child; the latest
// turn's search path, its new or found node, and at the listing each
// node's place in the walk, with a legend.  Drawn with presentation
// attributes alone, so that the same text is a file that shows as it does
// on the page.  The text's widths are estimated for a monospaced font:
// digits 0.6 em, a hanzi 1 em.

import { inOrder } from './search_tree.mjs';

const fontSize = 14;
const digitWidth = 0.6 * fontSize;
const boxHeight = 26;
const columnGap = 10;
const rowPitch = 52;
const margin = 12;
const legendRow = 22;

const ink = '#222';
const plain = { fill: '#fff', stroke: '#666', 'stroke-width': 1.5 };
const onPath = { fill: '#fff', stroke: '#b34700', 'stroke-width': 3 };
const inserted = { fill: '#d9f2d9', stroke: '#17701a', 'stroke-width': 3 };
const found = { fill: '#dbe7ff', stroke: '#1b46b0', 'stroke-width': 3 };
const edge = { stroke: '#999', 'stroke-width': 1.5 };
const pathEdge = { stroke: '#b34700', 'stroke-width': 4 };
const orderInk = '#6b3a99';

const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
// Text as it goes into markup, in content or in a quoted attribute.
export const escape = (text) => String(text).replace(/[&<>"]/g, (character) => escapes[character]);

function element(name, attributes, content) {
  const list = Object.entries(attributes)
    .map(([attribute, value]) => ` ${attribute}="${escape(value)}"`)
    .join('');
  return content === undefined ? `<${name}${list}/>` : `<${name}${list}>${content}</${name}>`;
}

const textWidth = (text) =>
  [...String(text)].reduce((sum, c) => sum + (c.codePointAt(0) < 0x2e80 ? digitWidth : fontSize), 0);

const round = (value) => Math.round(value * 10) / 10;

// The legend's items, laid out in rows no wider than width (one item a row
// at the least): [{x, y, kind, label}].
function legendItems(words, width) {
  const items = [];
  let x = margin;
  let y = margin;
  for (const [kind, label] of [
    ['new', words.treeNew],
    ['found', words.treeFound],
    ['path', words.treePath],
    ['order', words.treeOrder],
  ]) {
    const itemWidth = 32 + textWidth(label);
    if (x > margin && x + itemWidth > width - margin) {
      x = margin;
      y += legendRow;
    }
    items.push({ x, y, kind, label });
    x += itemWidth + 16;
  }
  return { items, height: y + legendRow - margin };
}

function legendSwatch({ x, y, kind }) {
  const middle = y + legendRow / 2 - 2;
  if (kind === 'path') {
    return element('line', { x1: x, y1: middle, x2: x + 24, y2: middle, ...pathEdge });
  }
  if (kind === 'order') {
    return element('text', { x: x + 12, y: middle + 4, 'text-anchor': 'middle', fill: orderInk, 'font-size': 12 }, '1');
  }
  return box(x, middle - 7, 24, 14, kind === 'new' ? inserted : found, kind === 'found');
}

// The legend on its own, for the page to show above the picture's box,
// where it does not scroll away: HTML, an item per mark.
export function treeLegend(words) {
  return legendItems(words, Infinity)
    .items.map(
      ({ kind, label }) =>
        `<span><svg width="32" height="18" viewBox="0 0 32 18">${legendSwatch({ x: 4, y: 0, kind })}</svg> ${escape(label)}</span>`,
    )
    .join(' ');
}

// A node's box; a found node's with a second ring, so that the marks differ
// in more than colour.
function box(x, y, width, height, style, ringed) {
  const ring = ringed
    ? element('rect', {
        x: x - 3,
        y: y - 3,
        width: width + 6,
        height: height + 6,
        rx: (height + 6) / 2,
        fill: 'none',
        stroke: style.stroke,
        'stroke-width': 1.5,
      })
    : '';
  return ring + element('rect', { x, y, width, height, rx: height / 2, ...style });
}

// tree: from search_tree.mjs; words: the page's text in its language,
// lang: that language's tag; legend: whether the picture holds its legend.
// Returns {svg, width, height}: the picture as SVG text, and its size in px
// at scale 1.
export function treePicture(tree, words, { lang, legend: withLegend = true }) {
  const nodes = inOrder(tree);
  const widest = Math.max(3, ...nodes.map(({ node }) => String(node.key).length));
  const boxWidth = widest * digitWidth + 14;
  const pitch = boxWidth + columnGap;
  const treeWidth = nodes.length * pitch - columnGap + 2 * margin;
  const legendWidth = withLegend ? Math.max(treeWidth, 240) : treeWidth;
  const legend = withLegend ? legendItems(words, legendWidth) : { items: [], height: -14 };
  const top = margin + legend.height + 14;
  const depth = Math.max(0, ...nodes.map((entry) => entry.depth));
  const width = round(Math.max(treeWidth, legendWidth));
  const height = round(top + depth * rowPitch + boxHeight + 18 + margin);

  const last = tree.last;
  const pathNodes = new Set(last === null ? [] : last.path);
  const place = new Map();
  nodes.forEach(({ node, depth: row }, column) => {
    place.set(node, { x: margin + column * pitch + boxWidth / 2, y: top + row * rowPitch + boxHeight / 2 });
  });

  const parts = [];
  const edges = [];
  for (const { node } of nodes) {
    for (const child of [node.left, node.right]) {
      if (child !== null) {
        const from = place.get(node);
        const to = place.get(child);
        // An edge is on the path where both its ends are, or it leads to
        // the node the turn inserted or found.
        const walked = pathNodes.has(node) && (pathNodes.has(child) || child === last.node);
        edges.push([
          walked,
          element('line', {
            x1: round(from.x),
            y1: round(from.y),
            x2: round(to.x),
            y2: round(to.y),
            ...(walked ? pathEdge : edge),
          }),
        ]);
      }
    }
  }
  // The walked edges last, on top of the others.
  parts.push(...edges.filter(([walked]) => !walked).map(([, line]) => line));
  parts.push(...edges.filter(([walked]) => walked).map(([, line]) => line));

  for (const { node } of nodes) {
    const { x, y } = place.get(node);
    const marked = last !== null && last.node === node;
    const style = marked ? (last.kind === 'inserted' ? inserted : found) : pathNodes.has(node) ? onPath : plain;
    let group = box(
      round(x - boxWidth / 2),
      round(y - boxHeight / 2),
      round(boxWidth),
      boxHeight,
      style,
      marked && last.kind === 'found',
    );
    group += element('text', { x: round(x), y: round(y + 5), 'text-anchor': 'middle', fill: ink }, node.key);
    if (node.order > 0) {
      group += element(
        'text',
        { x: round(x), y: round(y + boxHeight / 2 + 16), 'text-anchor': 'middle', fill: orderInk, 'font-size': 12 },
        node.order,
      );
    }
    parts.push(element('g', { 'data-key': node.key }, group));
  }

  for (const item of legend.items) {
    parts.push(legendSwatch(item));
    parts.push(element('text', { x: item.x + 32, y: item.y + legendRow / 2 + 3, fill: ink }, escape(item.label)));
  }

  const svg = element(
    'svg',
    {
      xmlns: 'http://www.w3.org/2000/svg',
      // An image named by its title; its reading is the text tree.
      role: 'img',
      viewBox: `0 0 ${width} ${height}`,
      width,
      height,
      lang,
      'xml:lang': lang,
      'font-family': 'DejaVu Sans Mono, Noto Sans Mono CJK SC, monospace',
      'font-size': fontSize,
    },
    element('title', {}, escape(words.treeTitle(tree.size))) +
      element('rect', { width, height, fill: '#fff' }) +
      parts.join(''),
  );
  return { svg, width, height };
}
