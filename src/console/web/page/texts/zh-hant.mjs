// The page's own text in Traditional Chinese, in the words used in Taiwan.
export default {
  title: 'bst：二叉查找樹',
  name: '中文',
  intro: '在每個提示字元後輸入一個整數，共十一個，每個數都以 Enter 鍵結束；然後按任意一個鍵，程式隨即結束，以該鍵的鍵碼作為結束狀態。',
  keys: 'Ctrl+V 貼上；Ctrl+C 複製選取的文字，未選取文字時結束本次執行。先按 Esc 再按 Tab，或按 Shift+Tab，可離開終端機。',
  drop: '拖放到終端機上的檔案同樣作為輸入讀取，與 bst\u00a0<\u00a0檔案 的效果相同。',
  chooseInput: '從檔案輸入',
  saveOutput: '儲存輸出',
  newRun: '重新執行',
  keyRow: '手機鍵盤缺少的按鍵',
  upArrow: '向上鍵',
  terminalInput: '終端機輸入',
  terminalOutput: '終端機輸出',
  typing: () => '請在每個提示字元後輸入一個整數。',
  fromFile: (name) => `從 ${name} 讀取輸入。`,
  unreadable: (name) => `無法讀取 ${name}：請選擇或拖放一個檔案，而不是資料夾。`,
  keyWait: () => '請按任意一個鍵：程式隨即結束，以該鍵的鍵碼作為結束狀態。',
  ended: (code, how) => `bst 已結束，結束狀態為 ${code}（${how}）。`,
  failed: (error) => `bst 執行出錯：${error}`,
  interrupted: '已用 Ctrl-C 中斷',
  keyNames: {
    0: '功能鍵、方向鍵或 Alt 組合鍵',
    3: 'Ctrl-C',
    9: 'Tab 鍵',
    10: 'Ctrl-J',
    13: 'Enter 鍵',
    27: 'Esc 鍵',
    32: '空白鍵',
    127: 'Backspace 鍵',
  },
  notInGb2312: (character) => `${character}，GB2312 中沒有這個字元`,
  gb2312Byte: (character) => `${character} 的 GB2312 編碼的第一個位元組`,
  otherKey: '所按的鍵',
  hint: '輸入中含有不屬於整數的字元（逗號、全形數字、全形空格等）：程式讀到它就無法再讀入新的數，此後每個數都沿用上一個數。請用半形數字 0-9 輸入，每個提示字元後輸入一個數。',
  // The tree view's panel (the rest of its words are below).
  treeHeading: '查找樹',
  treeSave: '儲存為 SVG',
  treePictureLabel: '樹的圖',
  treeTextLabel: '樹的文字',
};

// The tree view's (tree/), which its own script takes, and page.js not.
export const treeWords = {
  treeEmpty: '樹是空的。',
  treeTitle: (count) => `bst 這次執行的查找樹：${count} 個鍵`,
  treeNew: '新插入',
  treeFound: '找到',
  treePath: '查找路徑',
  treeOrder: '中序走訪次序',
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
    parent === undefined ? `${key} 插入為根` : `${key} 插入在 ${parent} 的${side === 'left' ? '左' : '右'}邊`,
  treeFoundKey: (key) => `找到 ${key}`,
  treeTimes: (line, times) => `${line}（${times} 次）`,
};
