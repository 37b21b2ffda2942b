// bst's page: an xterm.js terminal that behaves as a terminal does for a
// program, and the runs of the program (bst.js, from the same sources as
// every other build) in it.  The build bundles this and what it imports
// into page.js, one classic script, as terminal.mjs says why; terminal.js
// and bst.js, loaded before it, define Terminal, FitAddon and createBst.
//
//   Each run has a line discipline of its own (line_discipline.mjs), the
//   terminal's side of it: the editing at the prompts and the key wait.
//   The program's output is GB2312 bytes: they are kept as they are, for
//   "Save the output", and decoded for the screen only.
//   "Input from a file" (or a file dropped on the terminal) runs the
//   dialogue from the file's bytes, as `bst < file` does; the key is still
//   read from the terminal.
import { gb2312LeadOf } from './gb2312.mjs';
import { LineDiscipline } from './line_discipline.mjs';
import { followSystemSettings, systemSettings } from './system_settings.mjs';
import { keepVisibleArea } from './visible_area.mjs';
import en from './texts/en.mjs';
import zhHans from './texts/zh-hans.mjs';
import zhHant from './texts/zh-hant.mjs';

// What index.html's script has made of the page before this: its
// language, the reader's Chinese (Simplified or Traditional), the tag of
// each language for lang, the keys typed while the rest loaded, and the
// first run's program, on its way.
// Without terminal.js or bst.js the page stays 'loading', which that
// script turns into its notice that the page did not load.
if (typeof Terminal !== 'function' || typeof createBst !== 'function' || window.bstLoading === undefined) {
  throw new Error("bst's page did not load: terminal.js, bst.js or the script in index.html is missing");
}
const texts = { en, 'zh-hans': zhHans, 'zh-hant': zhHant };
const { chinese, tagOf } = window.bstLoading;
let language = document.documentElement.dataset.language;
let text = texts[language];
document.body.dataset.state = 'starting';
// The tree view, once it is there: it sees the current run's output.
let outputWatcher = null;

// On a touch screen the page never takes the focus from script: a phone
// opens its keyboard only for a focus given within a tap.
const touchScreen = matchMedia('(pointer: coarse)').matches;

const terminal = new Terminal({
  fontSize: 16,
  // A CJK font as well, for the Chinese: where the first has no glyph, the
  // browser takes the next that has one.
  fontFamily:
    '"DejaVu Sans Mono", "WenQuanYi Zen Hei Mono", "Noto Sans Mono CJK SC", "Source Han Mono SC", "Microsoft YaHei", "PingFang SC", monospace',
  // The rows as text for a screen reader, and new output announced.  The
  // page's own handling of text put in (below) is right only with it on.
  screenReaderMode: true,
  // One row until the fit below gives it its rows: rows made at open (and
  // the screen reader's) would only be made again, some 5 ms before the
  // first prompt.
  rows: 1,
  // Its colours and its cursor's blinking: the system's settings.
  ...systemSettings(),
});
followSystemSettings(terminal);
const fit = new FitAddon.FitAddon();
terminal.loadAddon(fit);
Terminal.strings.promptLabel = text.terminalInput;
const terminalBox = document.getElementById('terminal');
terminal.open(terminalBox);
fit.fit();
new ResizeObserver(() => fit.fit()).observe(terminalBox);
// The part of the page that a phone's keyboard leaves visible.
keepVisibleArea(terminal, touchScreen);
if (touchScreen) {
  document.body.dataset.touch = '';
}

// The terminal's rows as a screen reader reads them (a list, named in
// showLanguage), and the output it announces, which xterm.js brings up to
// date at most once a second.  Whenever the program waits for the reader
// (a number, the key), the page brings them up to date once what was
// written is drawn (upToDateForReader): the rows a reader moves to are the
// screen's, and the listing is announced before the status that follows.
// More often would cost a long paste's echo dearly.  xterm.js's public
// interface has no way to ask; tests/web/keyboard_and_reader.mjs has a row
// that fails if this moves.
const accessibilityRows = terminal.element.querySelector('.xterm-accessibility-tree');
const accessibilityUpdate = terminal._core?._accessibilityManager?.value?._liveRegionDebouncer;
function upToDateForReader(discipline) {
  return discipline
    .drawn()
    .then(nextFrame)
    .then(() => accessibilityUpdate?._innerRefresh?.());
}

const status = document.getElementById('status');
const saveButton = document.getElementById('save-output');
const newRunButton = document.getElementById('new-run');
const fileInput = document.getElementById('input-file');

const standardOutput = 1;
const interruptedStatus = 130;

// The status, kept as what it says so that it can be said again in the
// other language.
let statusMessage = null;
function showStatus(name, ...values) {
  statusMessage = [name, values];
  sayStatus();
}
function sayStatus() {
  if (statusMessage !== null) {
    const [name, values] = statusMessage;
    status.textContent = text[name](...values.map((value) => (typeof value === 'function' ? value() : value)));
  }
}

// The hint under the terminal, once a line holds a character that stops
// the program's read of a number (anything but white space, a sign and the
// digits 0-9): it then repeats the last number, which a reader may not
// expect of a comma, a full-width digit or the full-width space.  The
// input stays as typed.  The hint is a live region, empty until then.
let hinted = false;
function hintAt(input) {
  if (!hinted && /[^0-9+\-\t\n\v\f\r ]/.test(input)) {
    hinted = true;
    sayHint();
  }
}
function sayHint() {
  document.getElementById('hint').textContent = hinted ? text.hint : '';
}

// What the status says of the key that gave the exit status code: key is
// what the terminal sent for it.  0 is a key that sends a sequence, or a
// character that GB2312 lacks; 128 and up the first byte of a character's
// GB2312 code.
function keyName(code, key) {
  const character = key !== null && !key.startsWith('\x1b') ? String.fromCodePoint(key.codePointAt(0)) : null;
  if (code === 0 && character !== null) {
    return character === '\0' ? text.otherKey : text.notInGb2312(character);
  }
  if (code >= 0x80 && character !== null) {
    return text.gb2312Byte(character);
  }
  if (text.keyNames[code] !== undefined) {
    return text.keyNames[code];
  }
  if (code > 32 && code < 127) {
    return String.fromCharCode(code);
  }
  return text.otherKey;
}

// The page's text in a language: everything marked data-text, the labels,
// the status, <html lang>, and the switch to the other language, English
// or the reader's Chinese.
function showLanguage(chosen) {
  language = chosen;
  text = texts[language];
  const root = document.documentElement;
  root.dataset.language = language;
  root.lang = tagOf(language);
  document.title = text.title;
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = text[element.dataset.text];
  }
  for (const element of document.querySelectorAll('[data-label]')) {
    element.setAttribute('aria-label', text[element.dataset.label]);
  }
  document.getElementById('key-row').setAttribute('aria-label', text.keyRow);
  Terminal.strings.promptLabel = text.terminalInput;
  terminal.textarea.setAttribute('aria-label', text.terminalInput);
  accessibilityRows?.setAttribute('aria-label', text.terminalOutput);
  outputWatcher?.showLanguage();
  const other = language === 'en' ? chinese : 'en';
  const switchButton = document.getElementById('language');
  switchButton.textContent = texts[other].name;
  switchButton.lang = tagOf(other);
  switchButton.dataset.to = other;
  sayStatus();
  sayHint();
}
showLanguage(language);
// The language chosen is remembered where the browser lets the page keep
// it (never, with storage blocked).
document.getElementById('language').addEventListener('click', (event) => {
  showLanguage(event.target.dataset.to);
  try {
    localStorage.setItem('bst-language', language);
  } catch {
    // kept for this page only
  }
});

const onMac = /Mac|iPhone|iPad/.test(navigator.platform);

// One run of the program.  Its hooks are what page_bridge.js calls; once
// another run has begun they do nothing, and a wait of this one is never
// answered.
class Run {
  constructor(inputFile) {
    this.inputFile = inputFile; // null: typed at the prompts
    this.filePosition = 0;
    this.output = [];
    this.screenDecoder = new TextDecoder('gb18030');
    this.finished = false; // its status shown
    this.discipline = new LineDiscipline({
      readsTyping: inputFile === null,
      optionGivesText: onMac,
      interrupted: () => this.finish(interruptedStatus, () => text.interrupted),
      reading: (waits) => {
        if (this.current) {
          setState(waits ? 'input' : 'running');
          if (waits) {
            upToDateForReader(this.discipline);
          }
        }
      },
      handedOver: (line) => hintAt(line),
    });
    this.hooks = {
      write: (stream, bytes) => this.write(stream, bytes),
      readInput: (size) => this.readInput(size),
      unreadInput: (count) => this.unreadInput(count),
      beginKeyWait: () => this.beginKeyWait(),
      nextKeyByte: (timeout) => this.discipline.nextKeyByte(timeout),
      endKeyWait: () => this.discipline.endKeyWait(),
      gb2312LeadByte: (bytes) => gb2312LeadOf(new TextDecoder().decode(bytes).codePointAt(0)),
    };
  }

  get current() {
    return run === this;
  }

  write(stream, bytes) {
    if (!this.current) {
      return;
    }
    if (stream === standardOutput) {
      this.output.push(bytes);
      outputWatcher?.write(bytes);
      this.discipline.output(this.screenDecoder.decode(bytes, { stream: true }));
    } else {
      this.discipline.output(new TextDecoder().decode(bytes).replace(/\n/g, '\r\n'));
    }
  }

  readInput(size) {
    if (!this.current) {
      return new Promise(() => {});
    }
    if (this.inputFile === null) {
      return this.discipline.read(size);
    }
    const chunk = this.inputFile.slice(this.filePosition, this.filePosition + size);
    this.filePosition += chunk.length;
    return Promise.resolve(chunk);
  }

  // A file can seek back; what was typed cannot be given back.
  unreadInput(count) {
    if (this.inputFile !== null) {
      this.filePosition -= count;
    }
  }

  // The status asks for the key once the listing is on the screen and
  // announced: a polite message given before it would be cut off by it.
  beginKeyWait() {
    if (!this.current) {
      return;
    }
    this.discipline.beginKeyWait();
    setState('key');
    upToDateForReader(this.discipline).then(() => {
      if (this.current && !this.finished) {
        showStatus('keyWait');
      }
    });
  }

  finish(exitStatus, how) {
    if (!this.current || this.finished) {
      return;
    }
    this.finished = true;
    const key = this.discipline.key;
    showStatus('ended', exitStatus, how || (() => keyName(exitStatus, key)));
    document.body.dataset.status = String(exitStatus);
    setState('ended');
  }
}

// Settles once the frame after this is drawn, or soon where no frame
// comes (a page in the background).
function nextFrame() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => resolve());
    setTimeout(resolve, 100);
  });
}

let run = null;
let runCount = 0;

// The page's state, for whoever drives it (the tests) and for the style:
// 'loading' and 'not-loaded' (index.html's), 'starting' (this script has
// begun), 'running', 'input' (a read waits), 'key' (key mode), 'ended',
// 'failed'; and which run.
function setState(state) {
  document.body.dataset.state = state;
}

// The tree view (tree/, bundled into tree.js), fetched at the reader's
// first move (a key, a tap or a click, a paste, a drop): no part of what
// the page fetches before its first prompt, and there before the first
// number is in.  It watches the current run's output from the run's start.
// A press of its switch before it is there asks for the tree open.
const treeViewMoves = ['keydown', 'pointerdown', 'paste', 'drop'];
function loadTreeView(event) {
  treeViewMoves.forEach((type) => removeEventListener(type, loadTreeView, true));
  if (event?.target?.id === 'tree-switch') {
    event.target.dataset.pressed = '';
  }
  const script = document.createElement('script');
  script.src = 'tree.js';
  document.body.append(script);
}
treeViewMoves.forEach((type) => addEventListener(type, loadTreeView, true));
function watchOutput(watcher) {
  outputWatcher = watcher;
  watcher.newRun();
  run.output.forEach((bytes) => watcher.write(bytes));
}

// A new run, typed at the prompts or, given a file's bytes, from them, on
// a terminal reset once the last run's line discipline is gone.
function startRun(inputFile, fileName) {
  run?.discipline.dispose();
  hinted = false;
  sayHint();
  if (inputFile !== null) {
    hintAt(new TextDecoder().decode(inputFile));
  }
  run = new Run(inputFile);
  const thisRun = run;
  document.body.dataset.run = String(++runCount);
  // The first run's terminal is new: a reset would only cost it time.
  if (runCount > 1) {
    terminal.write('\x1bc');
  }
  terminal.loadAddon(thisRun.discipline);
  if (!touchScreen) {
    terminal.focus();
  }
  saveButton.disabled = false;
  delete document.body.dataset.status;
  outputWatcher?.newRun();
  if (inputFile === null) {
    showStatus('typing');
  } else {
    showStatus('fromFile', fileName);
  }
  setState('running');
  // The first run takes the program index.html began; each later run makes
  // its own.  The hooks are read as the program calls them.
  const instance = window.bstLoading.program ?? createBst({});
  window.bstLoading.program = null;
  instance
    .then((program) => {
      program.bstPage = thisRun.hooks;
      return program.ccall('main', 'number', [], [], { async: true });
    })
    .then((exitStatus) => thisRun.finish(exitStatus))
    .catch((error) => {
      if (thisRun.current) {
        showStatus('failed', String(error));
        setState('failed');
      }
    });
}

// A folder, or a file the browser may not read, leaves the run as it is.
function startRunFromFile(file) {
  file.arrayBuffer().then(
    (contents) => startRun(new Uint8Array(contents), file.name),
    () => showStatus('unreadable', file.name),
  );
}

// What a keyboard puts in that xterm.js in screen-reader mode leaves to the
// page: text with no key down and no composition (an emoji picker,
// dictation), and what follows a keydown of 229, "the input method has the
// key" (a phone's keyboard: digits, its Enter as a line break, its
// Backspace).  xterm.js would look for the latter in its textarea a task
// after the keydown, which may come before the text does.  Text composed
// in an input method stays xterm.js's.  Without screen-reader mode xterm.js
// takes the first kind itself, and it would arrive twice.
const inputMethodKey = 229;
let keyDown = null; // the key code of the key down, if any
terminal.textarea.addEventListener('keydown', (event) => {
  keyDown = event.keyCode;
});
for (const type of ['keyup', 'blur']) {
  terminal.textarea.addEventListener(type, () => {
    keyDown = null;
  });
}
const inputs = { insertText: null, insertLineBreak: '\n', deleteContentBackward: '\x7f' };
terminal.textarea.addEventListener('input', (event) => {
  if (event.isComposing || !(event.inputType in inputs) || (keyDown !== null && keyDown !== inputMethodKey)) {
    return;
  }
  const data = inputs[event.inputType] ?? event.data;
  if (data) {
    run.discipline.input(data);
  }
});

// The keys a phone keyboard lacks, for the key wait.
for (const button of document.querySelectorAll('#key-row button')) {
  button.addEventListener('click', () => run.discipline.press(button.dataset.key));
}

saveButton.addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(run.output, { type: 'application/octet-stream' }));
  link.download = 'bst-output.txt';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  if (!touchScreen) {
    terminal.focus();
  }
});

// Within the click: on a touch screen too, where it opens the keyboard.
newRunButton.addEventListener('click', () => {
  startRun(null);
  terminal.focus();
});

// A button, which the keyboard reaches as well, for the hidden chooser.
document.getElementById('choose-input').addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', () => {
  if (fileInput.files.length > 0) {
    startRunFromFile(fileInput.files[0]);
  }
  fileInput.value = '';
});

terminalBox.addEventListener('dragover', (event) => {
  event.preventDefault();
  terminalBox.classList.add('dropping');
});
terminalBox.addEventListener('dragleave', () => terminalBox.classList.remove('dropping'));
terminalBox.addEventListener('drop', (event) => {
  event.preventDefault();
  terminalBox.classList.remove('dropping');
  if (event.dataTransfer.files.length > 0) {
    startRunFromFile(event.dataTransfer.files[0]);
  }
});

// For the tests and the benchmark: the terminal, whose screen they read
// once drawn() settles (all the page wrote is on it), and the GB2312 table;
// for the tree view, the run's output.
window.bstPage = {
  terminal,
  drawn: () => run.discipline.drawn(),
  gb2312LeadOf,
  watchOutput,
};

startRun(null);
// What was typed while the page loaded, typed in at the first prompt.
run.discipline.input(window.bstLoading.typed());
