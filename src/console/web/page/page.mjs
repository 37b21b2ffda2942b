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
import { followSystemSettings } from './system_settings.mjs';
import { keepVisibleArea } from './visible_area.mjs';
import en from './texts/en.mjs';
import zh from './texts/zh-hans.mjs';

const texts = { en, zh };
// The first of the browser's languages that the page has; else English.
const preferred = (navigator.languages || [navigator.language || 'en'])
  .map((tag) => tag.toLowerCase().split('-')[0])
  .find((language) => language in texts);
let text = texts[preferred || 'en'];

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
});
// Its colours and its cursor's blinking: the system's settings.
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

// What the status says of the key that gave it.
function keyName(code) {
  if (text.keyNames[code] !== undefined) {
    return text.keyNames[code];
  }
  if (code > 32 && code < 127) {
    return String.fromCharCode(code);
  }
  return code >= 0x80 ? text.gb2312Byte : text.otherKey;
}

// The page's text in a language: everything marked data-text, the labels,
// the status, and <html lang>.
function showLanguage(language) {
  text = texts[language];
  document.documentElement.lang = text.lang;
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
  const [other, name, tag] = text.switchTo;
  const switchButton = document.getElementById('language');
  switchButton.textContent = name;
  switchButton.lang = tag;
  switchButton.dataset.to = other;
  sayStatus();
}
showLanguage(preferred || 'en');
document.getElementById('language').addEventListener('click', (event) => showLanguage(event.target.dataset.to));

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
      reading: (waits) => this.current && setState(waits ? 'input' : 'running'),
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
      this.discipline.output(this.screenDecoder.decode(bytes, { stream: true }));
    } else {
      this.discipline.output(new TextDecoder().decode(bytes).replace(/\n/g, '\r\n'));
    }
  }

  readInput(size) {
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

  beginKeyWait() {
    if (!this.current) {
      return;
    }
    this.discipline.beginKeyWait();
    showStatus('keyWait');
    setState('key');
  }

  finish(exitStatus, how) {
    if (!this.current || this.finished) {
      return;
    }
    this.finished = true;
    showStatus('ended', exitStatus, how || (() => keyName(exitStatus)));
    document.body.dataset.status = String(exitStatus);
    setState('ended');
  }
}

let run = null;
let runCount = 0;

// The page's state, for whoever drives it (the tests): 'running', 'input'
// (a read waits), 'key' (key mode), 'ended'; and which run.
function setState(state) {
  document.body.dataset.state = state;
}

// A new run, typed at the prompts or, given a file's bytes, from them, on
// a terminal reset once the last run's line discipline is gone.
function startRun(inputFile, fileName) {
  run?.discipline.dispose();
  run = new Run(inputFile);
  const thisRun = run;
  document.body.dataset.run = String(++runCount);
  terminal.write('\x1bc');
  terminal.loadAddon(thisRun.discipline);
  if (!touchScreen) {
    terminal.focus();
  }
  saveButton.disabled = false;
  delete document.body.dataset.status;
  if (inputFile === null) {
    showStatus('typing');
  } else {
    showStatus('fromFile', fileName);
  }
  setState('running');
  createBst({ bstPage: thisRun.hooks })
    .then((program) => program.ccall('main', 'number', [], [], { async: true }))
    .then((exitStatus) => thisRun.finish(exitStatus))
    .catch((error) => {
      if (thisRun.current) {
        showStatus('failed', String(error));
        setState('failed');
      }
    });
}

function startRunFromFile(file) {
  file.arrayBuffer().then((contents) => startRun(new Uint8Array(contents), file.name));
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
// once drawn() settles (all the page wrote is on it), and the GB2312 table.
window.bstPage = {
  terminal,
  drawn: () => run.discipline.drawn(),
  gb2312LeadOf,
};

startRun(null);
