// The tree view's text, in English and in Simplified Chinese.
const ordinal = (n) => {
  const tens = n % 100;
  const suffix = tens >= 11 && tens <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] || 'th';
  return `${n}${suffix}`;
};

export const treeWords = {
  en: {
    lang: 'en',
    treeHeading: 'The search tree',
    treeSave: 'Save the tree (SVG)',
    treePictureLabel: 'The tree as a picture',
    treeTextLabel: 'The tree as text',
    treeEmpty: 'The tree is empty.',
    treeTitle: (count) => `The search tree of bst's run: ${count} ${count === 1 ? 'key' : 'keys'}`,
    treeNew: 'new',
    treeFound: 'found',
    treePath: 'search path',
    treeOrder: 'in-order walk',
    treeNode: (key, left, right, mark, order) =>
      [
        key,
        left !== undefined ? `left ${left}` : null,
        right !== undefined ? `right ${right}` : null,
        mark === 'inserted' ? 'new' : mark === 'found' ? 'found' : null,
        order > 0 ? `${ordinal(order)} in order` : null,
      ]
        .filter((part) => part !== null)
        .join(', '),
    treeInserted: (key, parent, side) =>
      parent === undefined ? `inserted ${key} as the root` : `inserted ${key} under ${parent}, ${side}`,
    treeFoundKey: (key) => `found ${key}`,
    treeTimes: (line, times) => `${line}, ${times} times`,
  },
  zh: {
    lang: 'zh-CN',
    treeHeading: '查找树',
    treeSave: '保存树（SVG）',
    treePictureLabel: '树的图',
    treeTextLabel: '树的文字',
    treeEmpty: '树是空的。',
    treeTitle: (count) => `bst 这次运行的查找树：${count} 个键`,
    treeNew: '新插入',
    treeFound: '找到',
    treePath: '查找路径',
    treeOrder: '中序遍历次序',
    treeNode: (key, left, right, mark, order) =>
      [
        key,
        left !== undefined ? `左 ${left}` : null,
        right !== undefined ? `右 ${right}` : null,
        mark === 'inserted' ? '新插入' : mark === 'found' ? '找到' : null,
        order > 0 ? `中序第 ${order}` : null,
      ]
        .filter((part) => part !== null)
        .join('，'),
    treeInserted: (key, parent, side) =>
      parent === undefined ? `${key} 插入为根` : `${key} 插入在 ${parent} 的${side === 'left' ? '左' : '右'}边`,
    treeFoundKey: (key) => `找到 ${key}`,
    treeTimes: (line, times) => `${line}（${times} 次）`,
  },
};
