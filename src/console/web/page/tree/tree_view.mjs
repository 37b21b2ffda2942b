// The tree view on the page (bundled into tree.js, which the page loads at
// the reader's first move): the tree of the current run drawn and
// written out as its output comes, one line said per turn, the picture
// saved as a file.  The page hands it the run's output (bstPage.watchOutput);
// its words are in texts/, in each language, and not in page.js.
import { treeWords as en } from '../texts/en.mjs';
import { treeWords as zhHans } from '../texts/zh-hans.mjs';
import { treeWords as zhHant } from '../texts/zh-hant.mjs';
import { treeOutline } from './tree_outline.mjs';
import { treeLegend, treePicture } from './tree_picture.mjs';
import { TreeRun, announcement } from './tree_run.mjs';

// A picture wider than its box shrinks to this scale at the least, and
// scrolls in the box past that, so that its keys stay readable.
const minimumScale = 0.75;
// The least time between two lines said, so that each is heard.
const sayingGapMs = 700;

const wordsOf = { en, 'zh-hans': zhHans, 'zh-hant': zhHant };
// The words in the page's language, and its tag.
const words = () => wordsOf[document.documentElement.dataset.language] || en;
const lang = () => document.documentElement.lang;

const byId = (id) => document.getElementById(id);
const switchButton = byId('tree-switch');
const pictureBox = byId('tree-picture');
const textTree = byId('tree-text');
const legend = byId('tree-legend');
const saveButton = byId('save-tree');
const announcer = byId('tree-announcer');

let treeRun = new TreeRun();

function render() {
  const { tree } = treeRun;
  textTree.innerHTML = treeOutline(tree, words());
  saveButton.disabled = tree.root === null;
  legend.hidden = tree.root === null;
  if (tree.root === null) {
    pictureBox.innerHTML = '';
    const empty = document.createElement('p');
    empty.textContent = words().treeEmpty;
    pictureBox.append(empty);
    return;
  }
  legend.innerHTML = treeLegend(words());
  const picture = treePicture(tree, words(), { lang: lang(), legend: false });
  pictureBox.innerHTML = picture.svg;
  const svg = pictureBox.firstElementChild;
  svg.style.minWidth = `${Math.round(picture.width * minimumScale)}px`;
  showLast();
}

// The turn's node in the box: after each turn, and whenever the box
// changes size (the key row coming up at the key wait, a phone turned).
function showLast() {
  const last = treeRun.tree.last;
  const node = last && pictureBox.querySelector(`g[data-key="${last.key}"]`);
  if (node) {
    showInBox(node);
  }
}
new ResizeObserver(showLast).observe(pictureBox);

// The box scrolled, if need be, so that the turn's node is in it; the page
// itself never scrolls for it.
function showInBox(node) {
  const box = pictureBox.getBoundingClientRect();
  const shown = node.getBoundingClientRect();
  const room = 8;
  if (shown.right > box.right - room) {
    pictureBox.scrollLeft += shown.right - box.right + room;
  } else if (shown.left < box.left + room) {
    pictureBox.scrollLeft -= box.left - shown.left + room;
  }
  if (shown.bottom > box.bottom - room) {
    pictureBox.scrollTop += shown.bottom - box.bottom + room;
  } else if (shown.top < box.top + room) {
    pictureBox.scrollTop -= box.top - shown.top + room;
  }
}

// What is still to be said: turns, in the language of the moment they are
// said; repeats of one found key in a row said once, with their count.
const toSay = [];
let sayTimer = null;
function say(turn) {
  const previous = toSay[toSay.length - 1];
  if (previous && turn.kind === 'found' && previous.turn.kind === 'found' && previous.turn.key === turn.key) {
    ++previous.times;
  } else {
    toSay.push({ turn, times: 1 });
  }
  if (sayTimer === null) {
    sayNext();
  }
}
function sayNext() {
  const next = toSay.shift();
  if (next === undefined) {
    sayTimer = null;
    return;
  }
  const line = announcement(next.turn, words());
  announcer.textContent = next.times > 1 ? words().treeTimes(line, next.times) : line;
  sayTimer = setTimeout(sayNext, sayingGapMs);
}
function hush() {
  toSay.length = 0;
  clearTimeout(sayTimer);
  sayTimer = null;
  announcer.textContent = '';
}

function showPanel(open) {
  switchButton.setAttribute('aria-expanded', String(open));
  byId('tree-body').hidden = !open;
  byId('tree-panel').toggleAttribute('data-open', open);
}
switchButton.addEventListener('click', () => {
  showPanel(switchButton.getAttribute('aria-expanded') !== 'true');
  render();
});
// Open beside the terminal on a wide screen; behind its switch on a
// narrow one, where it would leave the terminal too little room, unless
// the switch was pressed before this script was there (page.mjs).
showPanel(matchMedia('(min-width: 56rem)').matches || switchButton.dataset.pressed !== undefined);

saveButton.addEventListener('click', () => {
  if (treeRun.tree.root === null) {
    return;
  }
  const file = `<?xml version="1.0" encoding="UTF-8"?>\n${treePicture(treeRun.tree, words(), { lang: lang() }).svg}\n`;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([file], { type: 'image/svg+xml' }));
  link.download = 'bst-tree.svg';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});

window.bstPage.watchOutput({
  // A new run: an empty tree, and nothing left to say of the last one.
  newRun() {
    treeRun = new TreeRun();
    hush();
    render();
  },
  write(bytes) {
    const turns = treeRun.take(bytes);
    if (turns !== null) {
      render();
      turns.forEach(say);
    }
  },
  showLanguage: render,
});
// For the tests: the view is there.
document.body.dataset.tree = 'ready';
