// The page's own text in English.

// 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, 21st.
const ordinal = (n) => {
  const tens = n % 100;
  const suffix = tens >= 11 && tens <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] || 'th';
  return `${n}${suffix}`;
};

export default {
  title: 'bst: a binary search tree',
  name: 'English', // on the switch to it
  intro:
    "Type eleven whole numbers, one at each prompt (Enter ends each), then press one key: the program ends with that key's code as its exit status.",
  keys: 'Ctrl+V pastes; Ctrl+C copies what is selected, and with nothing selected ends the run. Esc then Tab, or Shift+Tab, leaves the terminal.',
  drop: 'A file dropped on the terminal is read as the input too, as bst\u00a0<\u00a0file reads it.',
  chooseInput: 'Input from a file',
  saveOutput: 'Save the output',
  newRun: 'New run',
  keyRow: 'Keys a phone keyboard lacks',
  upArrow: 'Up arrow',
  terminalInput: 'Terminal input',
  terminalOutput: 'Terminal output',
  typing: () => 'Type a number at each prompt.',
  fromFile: (name) => `Input from ${name}.`,
  unreadable: (name) => `${name} could not be read: choose or drop a file, not a folder.`,
  keyWait: () => 'Press one key: the program ends with its code as the exit status.',
  ended: (code, how) => `bst ended with exit status ${code} (${how}).`,
  failed: (error) => `bst failed: ${error}`,
  interrupted: 'interrupted by Ctrl-C',
  keyNames: {
    0: 'a function, cursor or Alt key',
    3: 'Ctrl-C',
    9: 'Tab',
    10: 'Ctrl-J',
    13: 'Enter',
    27: 'Esc',
    32: 'Space',
    127: 'Backspace',
  },
  notInGb2312: (character) => `${character}, a character GB2312 has no code for`,
  gb2312Byte: (character) => `the first byte of ${character}'s GB2312 code`,
  otherKey: 'the key pressed',
  hint:
    'A character that is not part of a number (a comma, a full-width digit, the full-width space) stops the read: the program then keeps the last number for each number still to come. Type the digits 0-9 half-width, one number at each prompt.',
  // The tree view's panel (the rest of its words are below).
  treeHeading: 'The search tree',
  treeSave: 'Save as SVG',
  treePictureLabel: 'The tree as a picture',
  treeTextLabel: 'The tree as text',
};

// The tree view's (tree/), which its own script takes, and page.js not.
export const treeWords = {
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
};
