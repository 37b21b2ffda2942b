// The terminal's side of one run of the program, as an xterm.js add-on:
// terminal.loadAddon(discipline) activates it, dispose() ends it, and with
// it everything typed or pending for that run, so that nothing of one run
// reaches the next.  No DOM in it: it runs on xterm.js alone, in the
// browser as in node (tests/web/line_discipline.test.mjs).
//
//   At the prompts the terminal is in line mode, as a terminal with icanon,
//   echo, echoe, echoctl and erase ^?: what is typed is echoed, Backspace
//   (DEL) takes back a character as the reader sees one (a tab or a ^X
//   whole, a character with its combining marks, a joined emoji), Ctrl-U
//   the line, Enter or Ctrl-J hands the line over with its line end,
//   Ctrl-D hands over what is typed (on an empty line: the end of the
//   input), Ctrl-C interrupts the run; other control characters, BS (^H)
//   among them, are part of the line and shown as ^X.
//   For the final key it is in key mode: nothing is echoed, and the bytes
//   the terminal sends for the key go to the program as they are.
//   Keys the line has no use for stay the browser's (see takesKey), and Esc
//   then Tab leaves the terminal; Shift+Tab leaves it in either mode.

const utf8 = new TextEncoder();

// Which keys the terminal takes at a prompt besides text: what the line has
// a use for, and the keys with which a keyboard composes text.
const lineKeys = /^(Enter|Backspace|Tab|Process|Unidentified|Dead|AltGraph|Compose|Shift|Control|Alt|CapsLock)$/;
const lineCtrlKeys = ['c', 'd', 'j', 'u'];
// The keyCode of a keydown whose key the input method has.
const inputMethodKey = 229;

// How wide xterm.js draws a character (0 for a combining mark, 2 for a wide
// one).  Its public interface has no way to ask, so this asks the service
// its own input handler asks; tests/web/line_discipline.test.mjs has a row
// that fails here first if a release of xterm.js moves it.
export function widthsOf(terminal) {
  const service = terminal._core?.unicodeService;
  if (typeof service?.wcwidth !== 'function') {
    throw new Error(
      'xterm.js no longer has _core.unicodeService.wcwidth, which the line discipline takes the widths of characters from',
    );
  }
  return (codePoint) => service.wcwidth(codePoint);
}

// Whether character joins the end of previous, the character before it as
// the reader sees one, where its width alone does not say so: after a
// zero width joiner, a skin tone, the second half of a flag.
// The segmenter is made at the first such character: making it loads the
// browser's break rules, some 13 ms that would delay the first prompt.
let segmenter;
function joins(previous, character) {
  const code = character.codePointAt(0);
  if (!previous.endsWith('\u200d') && !(code >= 0x1f3fb && code <= 0x1f3ff) && !(code >= 0x1f1e6 && code <= 0x1f1ff)) {
    return false;
  }
  segmenter ??= typeof Intl.Segmenter === 'function' ? new Intl.Segmenter() : null;
  if (segmenter === null) {
    return true;
  }
  const clusters = segmenter.segment(previous + character)[Symbol.iterator]();
  clusters.next();
  return clusters.next().done;
}

// How a character of the line is echoed: control characters as ^X, C1 ones
// as the ESC and character they stand for, never raw.
function echoOf(code, character) {
  if (code < 32) {
    return `^${String.fromCharCode(code + 64)}`;
  }
  if (code >= 0x80 && code < 0xa0) {
    return `^[${String.fromCharCode(code - 64)}`;
  }
  return character;
}

export class LineDiscipline {
  #readsTyping;
  #optionGivesText;
  #interrupted;
  #reading;
  #handedOver;
  #mode = 'line'; // 'line', 'key', 'ended' (no more input), 'disposed'
  // The line being edited: per character as the reader sees one, {text,
  // columns}, the columns its echo took (a tab's once on the screen).
  #line = [];
  #lines = []; // lines handed over and not yet read: byte arrays, or null for an end
  #reader = null; // the program waiting for input: {size, resolve}
  #keyBytes = [];
  #keyWaiter = null; // {resolve, timer}
  #afterEscape = false; // the last key pressed at a prompt was Esc
  #fromKeyDown = false; // the data now coming in is from a key pressed
  // What is written to the terminal, in order: the program's output and the
  // echo.  A step given as a function is made once the writes before it are
  // on the screen, so that it may read the cursor there.
  #steps = [];
  #writing = false;
  #drawnWaiters = new Set();
  #terminal = null;
  #width = null;
  #dataSubscription = null;
  key = null; // what the terminal sent for the key the program took

  // readsTyping: whether the program reads what is typed at the prompts
  // (false when its input is a file: what is typed then is dropped).
  // optionGivesText: Alt with a key types a character (Option on a Mac).
  // interrupted(): Ctrl-C at a prompt.  reading(waits): a read of the
  // program's begins to wait, or is answered.  handedOver(line): a line's
  // text goes to the program.
  constructor({
    readsTyping = true,
    optionGivesText = false,
    interrupted = () => {},
    reading = () => {},
    handedOver = () => {},
  } = {}) {
    this.#readsTyping = readsTyping;
    this.#optionGivesText = optionGivesText;
    this.#interrupted = interrupted;
    this.#reading = reading;
    this.#handedOver = handedOver;
  }

  activate(terminal) {
    this.#terminal = terminal;
    this.#width = widthsOf(terminal);
    this.#dataSubscription = terminal.onData((data) => this.input(data));
    terminal.attachCustomKeyEventHandler((event) => this.keyEvent(event));
    this.#show('\x1b[?45h'); // reverse wraparound, for Backspace (erase)
  }

  // Nothing more is taken or written, what was pending is dropped, and a
  // wait of the program's is never answered.
  dispose() {
    if (this.#mode === 'disposed') {
      return;
    }
    this.#mode = 'disposed';
    this.#dataSubscription?.dispose();
    this.#terminal?.attachCustomKeyEventHandler(() => false);
    if (this.#keyWaiter !== null) {
      clearTimeout(this.#keyWaiter.timer);
    }
    this.#keyWaiter = null;
    this.#reader = null;
    this.#line = [];
    this.#lines = [];
    this.#keyBytes = [];
    this.#steps = [];
    for (const resolve of this.#drawnWaiters) {
      resolve();
    }
    this.#drawnWaiters.clear();
  }

  // The program's output, as text for the screen.
  output(text) {
    this.#show(text);
  }

  // Settles once everything written so far is on the screen.
  drawn() {
    return new Promise((resolve) => {
      if (this.#mode === 'disposed') {
        resolve();
        return;
      }
      this.#drawnWaiters.add(resolve);
      this.#show(() => {
        this.#drawnWaiters.delete(resolve);
        resolve();
        return '';
      });
    });
  }

  #show(step) {
    if (this.#mode === 'disposed') {
      return;
    }
    this.#steps.push(step);
    if (!this.#writing) {
      this.#writeNext();
    }
  }

  #writeNext() {
    this.#writing = this.#steps.length > 0;
    if (!this.#writing) {
      return;
    }
    let chunk = '';
    while (this.#steps.length > 0 && typeof this.#steps[0] === 'string') {
      chunk += this.#steps.shift();
    }
    this.#terminal.write(chunk === '' ? this.#steps.shift()() : chunk, () => this.#writeNext());
  }

  // The program reads: resolves to at most size bytes of the lines handed
  // over, or to none at the end of the input.
  read(size) {
    return new Promise((resolve) => {
      if (this.#mode === 'disposed') {
        return;
      }
      this.#reader = { size, resolve };
      this.#reading(true);
      this.#handOver();
    });
  }

  // Answers a waiting read from the lines handed over.
  #handOver() {
    if (this.#reader === null || this.#lines.length === 0) {
      return;
    }
    const { size, resolve } = this.#reader;
    let chunk = this.#lines.shift();
    if (chunk === null) {
      chunk = new Uint8Array(0);
    } else if (chunk.length > size) {
      this.#lines.unshift(chunk.slice(size));
      chunk = chunk.slice(0, size);
    }
    this.#reader = null;
    this.#reading(false);
    resolve(chunk);
  }

  // What the terminal gives for keys pressed and text put in.  A phone's
  // keyboard may put in its Enter as a line break; a terminal sends Enter
  // as CR.  Ctrl-J pressed is LF still.
  input(data) {
    if (this.#mode === 'key') {
      this.press(data === '\n' && !this.#fromKeyDown ? '\r' : data);
    } else if (this.#mode === 'line' && this.#readsTyping) {
      this.#type(data);
    }
  }

  // Line mode: the editing of the line being typed.  The echo of all of
  // data goes to the screen at once, however long.
  #type(data) {
    let echo = '';
    const flush = () => {
      if (echo !== '') {
        this.#show(echo);
        echo = '';
      }
    };
    for (const character of data) {
      const code = character.codePointAt(0);
      if (code === 13 || code === 10) {
        echo += '\r\n';
        this.#handOverLine('\n');
      } else if (code === 127) {
        flush();
        this.#erase(1);
      } else if (code === 21) {
        flush();
        this.#erase(this.#line.length);
      } else if (code === 4) {
        if (this.#line.length === 0) {
          this.#lines.push(null);
        } else {
          this.#handOverLine('');
        }
      } else if (code === 3) {
        this.#show(`${echo}^C\r\n`);
        this.#mode = 'ended';
        this.#interrupted();
        return;
      } else if (code === 9) {
        flush();
        const entry = { text: character, columns: 0 };
        this.#show(() => {
          entry.columns = this.#tabColumns();
          return character;
        });
        this.#line.push(entry);
      } else {
        const shown = echoOf(code, character);
        const columns = shown === character ? this.#width(code) : shown.length;
        const last = this.#line[this.#line.length - 1];
        if (last !== undefined && shown === character && (columns === 0 || joins(last.text, character))) {
          last.text += character;
          last.columns += columns;
        } else {
          this.#line.push({ text: character, columns });
        }
        echo += shown;
      }
    }
    flush();
    this.#handOver();
  }

  #handOverLine(end) {
    const line = this.#line.map((entry) => entry.text).join('') + end;
    this.#lines.push(utf8.encode(line));
    this.#line = [];
    this.#handedOver(line);
  }

  // Columns from the cursor to the next tab stop (every 8, the last column
  // the last stop), as the terminal moves for a tab.
  #tabColumns() {
    const column = this.#terminal.buffer.active.cursorX;
    const columns = this.#terminal.cols;
    return column >= columns ? 0 : Math.min((Math.floor(column / 8) + 1) * 8, columns - 1) - column;
  }

  // Back over what the last count characters took, blanking it; made once
  // their echo is on the screen, where a tab's width is known.  The
  // terminal's reverse wraparound takes a backspace back over the end of a
  // wrapped row.
  #erase(count) {
    const entries = this.#line.splice(-count, count);
    if (entries.length > 0) {
      this.#show(() =>
        entries
          .reverse()
          .map(({ columns }) => '\b'.repeat(columns) + ' '.repeat(columns) + '\b'.repeat(columns))
          .join(''),
      );
    }
  }

  // Key mode: what was typed so far is dropped, as a terminal flushes its
  // input on the switch.
  beginKeyWait() {
    if (this.#mode === 'disposed') {
      return;
    }
    this.#mode = 'key';
    this.#line = [];
    this.#lines = [];
    this.#keyBytes = [];
  }

  // One key's bytes, or a paste's: the program takes the first key of them,
  // and what is left is dropped at the end of the wait.
  press(data) {
    if (this.#mode !== 'key') {
      return;
    }
    if (this.key === null && data !== '') {
      this.key = data;
    }
    for (const byte of utf8.encode(data)) {
      this.#keyBytes.push(byte);
    }
    if (this.#keyWaiter !== null && this.#keyBytes.length > 0) {
      const { resolve, timer } = this.#keyWaiter;
      clearTimeout(timer);
      this.#keyWaiter = null;
      resolve(this.#keyBytes.shift());
    }
  }

  // Resolves to the next byte of the key, or to -1 once timeout ms have
  // passed with none (a negative timeout: no limit).
  nextKeyByte(timeout) {
    return new Promise((resolve) => {
      if (this.#mode === 'disposed') {
        return;
      }
      if (this.#keyBytes.length > 0) {
        resolve(this.#keyBytes.shift());
        return;
      }
      const timer =
        timeout < 0
          ? null
          : setTimeout(() => {
              this.#keyWaiter = null;
              resolve(-1);
            }, timeout);
      this.#keyWaiter = { resolve, timer };
    });
  }

  // What the key left behind is dropped, and no more input is taken.
  endKeyWait() {
    if (this.#mode !== 'disposed') {
      this.#mode = 'ended';
      this.#keyBytes = [];
    }
  }

  // xterm.js's key hook: whether the terminal takes the key.  A keydown of
  // the input method's is left to it: what it puts in comes as input.
  keyEvent(event) {
    if (event.keyCode === inputMethodKey) {
      return false;
    }
    if (event.type === 'keydown') {
      this.#fromKeyDown = true;
      queueMicrotask(() => {
        this.#fromKeyDown = false;
      });
    }
    return this.#takesKey(event);
  }

  // Which keys the terminal takes (true) and which it leaves to the
  // browser (false).  The browser keeps copy (Ctrl+C with a selection),
  // paste (Ctrl+V, Shift+Insert; xterm.js then types in what is pasted)
  // and the Cmd shortcuts always.  At the key wait the terminal takes the
  // rest, as a terminal sends it, but for Shift+Tab, which leaves the
  // terminal in either mode (the one way out at the key wait that does not
  // end the run).  At a prompt it takes only what the line
  // has a use for: text, Enter, Backspace, Tab, Ctrl-C, Ctrl-D, Ctrl-J,
  // Ctrl-U; Esc then Tab, and Shift+Tab, leave the terminal.
  #takesKey(event) {
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const ctrl = event.ctrlKey && !event.altKey; // Ctrl with Alt: AltGr
    if (
      event.metaKey ||
      (ctrl && key === 'v') ||
      (event.shiftKey && key === 'Insert') ||
      (((ctrl && key === 'c') || (event.ctrlKey && key === 'Insert')) && this.#terminal.hasSelection())
    ) {
      return false;
    }
    if (this.#mode === 'key') {
      return !(key === 'Tab' && event.shiftKey);
    }
    if (this.#mode !== 'line') {
      return false;
    }
    const leaving = this.#afterEscape;
    if (event.type === 'keydown' && !/^(Shift|Control|Alt|Meta)$/.test(key)) {
      this.#afterEscape = key === 'Escape';
    }
    if (key === 'Tab') {
      return !leaving && !event.shiftKey && !event.ctrlKey && !event.altKey;
    }
    if (ctrl) {
      return lineCtrlKeys.includes(key);
    }
    if (event.altKey && !event.ctrlKey) {
      return this.#optionGivesText && key.length === 1;
    }
    return key.length === 1 || lineKeys.test(key);
  }
}
