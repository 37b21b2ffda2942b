// The page's own text in Simplified Chinese.
export default {
  title: 'bst：二叉查找树',
  name: '中文',
  intro: '在每个提示符后输入一个整数，共十一个，每个数都以回车键结束；然后按任意一个键，程序随即结束，以该键的键码作为退出状态。',
  keys: 'Ctrl+V 粘贴；Ctrl+C 复制选中的文字，未选中文字时结束本次运行。先按 Esc 再按 Tab，或按 Shift+Tab，可离开终端。',
  drop: '拖放到终端上的文件同样作为输入读取，与 bst\u00a0<\u00a0文件 的效果相同。',
  chooseInput: '从文件输入',
  saveOutput: '保存输出',
  newRun: '重新运行',
  keyRow: '手机键盘缺少的键',
  upArrow: '上箭头键',
  terminalInput: '终端输入',
  terminalOutput: '终端输出',
  typing: () => '请在每个提示符后输入一个整数。',
  fromFile: (name) => `从 ${name} 读取输入。`,
  unreadable: (name) => `无法读取 ${name}：请选择或拖放一个文件，而不是文件夹。`,
  keyWait: () => '请按任意一个键：程序随即结束，以该键的键码作为退出状态。',
  ended: (code, how) => `bst 已结束，退出状态为 ${code}（${how}）。`,
  failed: (error) => `bst 运行出错：${error}`,
  interrupted: '已用 Ctrl-C 中断',
  keyNames: {
    0: '功能键、光标键或 Alt 组合键',
    3: 'Ctrl-C',
    9: 'Tab 键',
    10: 'Ctrl-J',
    13: '回车键',
    27: 'Esc 键',
    32: '空格键',
    127: '退格键',
  },
  notInGb2312: (character) => `${character}，GB2312 中没有这个字符`,
  gb2312Byte: (character) => `${character} 的 GB2312 编码的第一个字节`,
  otherKey: '所按的键',
  hint: '输入中含有不属于整数的字符（逗号、全角数字、全角空格等）：程序读到它就无法再读入新的数，此后每个数都沿用上一个数。请用半角数字 0-9 输入，每个提示符后输入一个数。',
  // The tree view's panel (the rest of its words are below).
  treeHeading: '查找树',
  treeSave: '保存为 SVG',
  treePictureLabel: '树的图',
  treeTextLabel: '树的文字',
};

// The tree view's (tree/), which its own script takes, and page.js not.
export const treeWords = {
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
};
