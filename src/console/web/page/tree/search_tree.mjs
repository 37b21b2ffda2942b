// The tree the run builds, as its messages tell it.  Order invariant, with
// keys compared as the signed 16-bit numbers the messages show: every key
// under a node's left is smaller than its key, every key under its right
// greater, and no key is there twice.  A new key goes where a search for
// it runs off the tree, so the messages' keys in order give the tree.

export function emptyTree() {
  // last: what the latest turn did; listed: the keys the listing has given.
  return { root: null, size: 0, last: null, listed: 0 };
}

// The nodes a search for key compares it with, from the root; the last is
// the node that holds key, if one does.
function searchPath(tree, key) {
  const path = [];
  for (let node = tree.root; node !== null; node = key < node.key ? node.left : node.right) {
    path.push(node);
    if (node.key === key) {
      break;
    }
  }
  return path;
}

// One turn, from its search message: {kind: 'inserted' | 'found', key}.
// The turn is kept as tree.last: its path, the node it inserted or found,
// and for an insertion the parent and the side.  A message that the tree
// contradicts changes nothing and returns false.
export function applyTurn(tree, { kind, key }) {
  const path = searchPath(tree, key);
  const end = path.length > 0 ? path[path.length - 1] : null;
  const present = end !== null && end.key === key;
  if ((kind === 'found') !== present) {
    return false;
  }
  if (kind === 'found') {
    tree.last = { kind, key, node: end, path: path.slice(0, -1), parent: null, side: null };
    return true;
  }
  const node = { key, left: null, right: null, order: 0 };
  const side = end === null ? null : key < end.key ? 'left' : 'right';
  if (end === null) {
    tree.root = node;
  } else {
    end[side] = node;
  }
  ++tree.size;
  tree.last = { kind, key, node, path, parent: end, side };
  return true;
}

// A listing item: the next node of the in-order walk gets its number.
// True once every node has one.
export function applyListed(tree, key) {
  const path = searchPath(tree, key);
  const node = path[path.length - 1];
  if (node !== undefined && node.key === key && node.order === 0) {
    node.order = ++tree.listed;
  }
  return tree.listed === tree.size;
}

// The nodes in order, each with its depth (the root's is 0).
export function inOrder(tree) {
  const nodes = [];
  const walk = (node, depth) => {
    if (node !== null) {
      walk(node.left, depth + 1);
      nodes.push({ node, depth });
      walk(node.right, depth + 1);
    }
  };
  walk(tree.root, 0);
  return nodes;
}
