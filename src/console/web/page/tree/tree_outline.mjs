// The tree as text, for a screen reader: nested lists, each node an item
// that names its key and its children ("50, left 30, right 70"), the
// latest turn's node marked, and at the listing its place in the walk; the
// children's own items nested under it, left first.

import { escape } from './tree_picture.mjs';

// tree: from search_tree.mjs; words: the page's text in its language.
// Returns HTML: a <ul>, or a <p> for an empty tree.
export function treeOutline(tree, words) {
  if (tree.root === null) {
    return `<p>${escape(words.treeEmpty)}</p>`;
  }
  const last = tree.last;
  const item = (node) => {
    const mark = last !== null && last.node === node ? last.kind : null;
    const label = words.treeNode(node.key, node.left?.key, node.right?.key, mark, node.order);
    const children = [node.left, node.right].filter((child) => child !== null);
    const nested = children.length > 0 ? `<ul>${children.map(item).join('')}</ul>` : '';
    return `<li><span>${escape(label)}</span>${nested}</li>`;
  };
  return `<ul>${item(tree.root)}</ul>`;
}
