// bst's page: an xterm.js terminal that behaves as a terminal does for a
// program, and the runs of the program (bst.js, from the same sources as
// every other build) in it.
//
//   At the prompts the terminal is in line mode, as a terminal with icanon,
//   echo, echoe and echoctl: what is typed is echoed, Backspace takes back
//   a character (a tab or a ^X whole, a character with its combining
//   marks), Ctrl-U the line, Enter or Ctrl-J hands the line over with its
//   line end, Ctrl-D hands over what is typed (on an empty line: the end of
//   the input), Ctrl-C interrupts the run (status 130, as a shell reports
//   SIGINT); other control characters are part of the line and shown as ^X.
//   For the final key it is in key mode: nothing is echoed, and the bytes
//   the terminal sends for the key go to the program as they are.
//   The program's output is GB2312 bytes: they are kept as they are, for
//   "Save the output", and decoded for the screen only.
//   "Input from a file" (or a file dropped on the terminal) runs the
//   dialogue from the file's bytes, as `bst < file` does; the key is still
//   read from the terminal.
//   Keys the line has no use for stay the browser's (see takesKey), and Esc
//   then Tab leaves the terminal for the controls.
'use strict';

(() => {
  // The page's own text, in English and in Simplified Chinese.
  const texts = {
    en: {
      lang: 'en',
      title: 'bst: a binary search tree',
      heading: 'bst',
      switchTo: ['zh', '中文', 'zh-CN'],
      intro:
        "Type eleven whole numbers, one at each prompt (Enter ends each), then press one key: the program ends with that key's code as its exit status.",
      keys: 'Ctrl+V pastes; Ctrl+C copies what is selected, and with nothing selected ends the run. Esc then Tab leaves the terminal.',
      drop: 'A file dropped on the terminal is read as the input too, as bst < file reads it.',
      chooseInput: 'Input from a file',
      saveOutput: 'Save the output',
      newRun: 'New run',
      keyRow: 'Keys a phone keyboard lacks',
      upArrow: 'Up arrow',
      terminalInput: 'Terminal input',
      typing: () => 'Type a number at each prompt.',
      fromFile: (name) => `Input from ${name}.`,
      keyWait: () => 'Press one key: the program ends with its code as the exit status.',
      ended: (code, how) => `bst ended with exit status ${code} (${how}).`,
      failed: (error) => `bst failed: ${error}`,
      interrupted: 'interrupted by Ctrl-C',
      keyNames: {
        0: 'a function or cursor key',
        3: 'Ctrl-C',
        9: 'Tab',
        10: 'Ctrl-J',
        13: 'Enter',
        27: 'Esc',
        32: 'Space',
        127: 'Backspace',
      },
      gb2312Byte: "the first byte of a character's GB2312 code",
      otherKey: 'the key pressed',
    },
    zh: {
      lang: 'zh-CN',
      title: 'bst：二叉搜索树',
      heading: 'bst',
      switchTo: ['en', 'English', 'en'],
      intro: '在每个提示符处输入一个整数（按回车键结束），共十一个；然后按一个键：程序结束，以这个键的代码作为退出状态。',
      keys: 'Ctrl+V 粘贴；Ctrl+C 复制选中的文字，没有选中时结束本次运行。先按 Esc 再按 Tab 离开终端。',
      drop: '拖放到终端上的文件也作为输入读取，如同 bst < file。',
      chooseInput: '从文件输入',
      saveOutput: '保存输出',
      newRun: '重新运行',
      keyRow: '手机键盘缺少的键',
      upArrow: '上箭头',
      terminalInput: '终端输入',
      typing: () => '请在每个提示符处输入一个数。',
      fromFile: (name) => `输入来自 ${name}。`,
      keyWait: () => '请按一个键：程序结束，以它的代码作为退出状态。',
      ended: (code, how) => `bst 已结束，退出状态为 ${code}（${how}）。`,
      failed: (error) => `bst 出错：${error}`,
      interrupted: '被 Ctrl-C 中断',
      keyNames: {
        0: '功能键或光标键',
        3: 'Ctrl-C',
        9: 'Tab 键',
        10: 'Ctrl-J',
        13: '回车键',
        27: 'Esc 键',
        32: '空格键',
        127: '退格键',
      },
      gb2312Byte: '某个字符 GB2312 编码的第一个字节',
      otherKey: '所按的键',
    },
  };
  // The first of the browser's languages that the page has; else English.
  const preferred = (navigator.languages || [navigator.language || 'en'])
    .map((tag) => tag.toLowerCase().split('-')[0])
    .find((language) => language in texts);
  let text = texts[preferred || 'en'];

  // On a touch screen the page never takes the focus from script: a
  // phone opens its keyboard only for a focus given within a tap.
  const touchScreen = matchMedia('(pointer: coarse)').matches;

  const terminal = new Terminal({
    fontSize: 16,
    // A CJK font as well, for the Chinese: where the first has no glyph,
    // the browser takes the next that has one.
    fontFamily:
      '"DejaVu Sans Mono", "WenQuanYi Zen Hei Mono", "Noto Sans Mono CJK SC", "Source Han Mono SC", "Microsoft YaHei", "PingFang SC", monospace',
    cursorBlink: true,
    // The rows as text for a screen reader, and new output announced.
    screenReaderMode: true,
  });
  const fit = new FitAddon.FitAddon();
  terminal.loadAddon(fit);
  Terminal.strings.promptLabel = text.terminalInput;
  const terminalBox = document.getElementById('terminal');
  terminal.open(terminalBox);
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(terminalBox);
  // The part of the page that a phone's keyboard leaves visible, where the
  // browser does not resize the page for it itself.
  if (window.visualViewport) {
    const keepVisibleHeight = () =>
      document.documentElement.style.setProperty('--visible-height', `${window.visualViewport.height}px`);
    window.visualViewport.addEventListener('resize', keepVisibleHeight);
    keepVisibleHeight();
  }
  if (touchScreen) {
    document.body.dataset.touch = '';
  }

  // Widths of characters as xterm.js gives them on its screen (0 for a
  // combining mark, 2 for a wide one).  Its public interface has no way to
  // ask, so this is the service its own input handler asks.
  const unicode = terminal._core.unicodeService;

  // What the page writes to the terminal, in order.  A step given as a
  // function is made once the writes before it are on the screen, so that
  // it may read the cursor there.
  const screenSteps = [];
  let screenBusy = false;
  function show(step) {
    screenSteps.push(step);
    if (!screenBusy) {
      showNext();
    }
  }
  function showNext() {
    screenBusy = screenSteps.length > 0;
    if (!screenBusy) {
      return;
    }
    let chunk = '';
    while (screenSteps.length > 0 && typeof screenSteps[0] === 'string') {
      chunk += screenSteps.shift();
    }
    terminal.write(chunk === '' ? screenSteps.shift()() : chunk, showNext);
  }

  // Columns from the cursor to the next tab stop (every 8, the last column
  // the last stop), as the terminal moves for a tab.
  function tabColumns() {
    const column = terminal.buffer.active.cursorX;
    return column >= terminal.cols ? 0 : Math.min((Math.floor(column / 8) + 1) * 8, terminal.cols - 1) - column;
  }

  // How a character of the line is echoed: control characters as ^X, C1
  // ones as the ESC and character they stand for, never raw.
  function echoOf(code, character) {
    if (code < 32) {
      return `^${String.fromCharCode(code + 64)}`;
    }
    if (code >= 0x80 && code < 0xa0) {
      return `^[${String.fromCharCode(code - 64)}`;
    }
    return character;
  }

  const status = document.getElementById('status');
  const saveButton = document.getElementById('save-output');
  const newRunButton = document.getElementById('new-run');
  const fileInput = document.getElementById('input-file');
  const utf8 = new TextEncoder();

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

  // The page's text in a language: everything marked data-text, the
  // labels, the status, and <html lang>.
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

  // Whether GB2312 has a character at lead, trail: its symbol rows A1-A9,
  // where only these cells are filled, and its hanzi rows B0-F7.  The
  // browser's decoder is GBK's and fills more (the euro sign at A2E3,
  // GBK's own symbols, private use): those stay out.
  function inGb2312(lead, trail) {
    const symbols = {
      0xa1: [[0xa1, 0xfe]],
      0xa2: [[0xb1, 0xe2], [0xe5, 0xee], [0xf1, 0xfc]],
      0xa3: [[0xa1, 0xfe]],
      0xa4: [[0xa1, 0xf3]],
      0xa5: [[0xa1, 0xf6]],
      0xa6: [[0xa1, 0xb8], [0xc1, 0xd8]],
      0xa7: [[0xa1, 0xc1], [0xd1, 0xf1]],
      0xa8: [[0xa1, 0xba], [0xc5, 0xe9]],
      0xa9: [[0xa4, 0xef]],
    };
    if (lead >= 0xb0 && lead <= 0xf7) {
      return trail >= 0xa1 && trail <= (lead === 0xd7 ? 0xf9 : 0xfe);
    }
    return (symbols[lead] || []).some(([first, last]) => trail >= first && trail <= last);
  }

  // GB2312 as code point -> lead byte; built at the first character that
  // needs it.
  let gb2312Leads = null;
  function gb2312LeadOf(codePoint) {
    if (gb2312Leads === null) {
      gb2312Leads = new Map();
      const decoder = new TextDecoder('gbk');
      for (let lead = 0xa1; lead <= 0xf7; ++lead) {
        for (let trail = 0xa1; trail <= 0xfe; ++trail) {
          if (inGb2312(lead, trail)) {
            gb2312Leads.set(decoder.decode(new Uint8Array([lead, trail])).codePointAt(0), lead);
          }
        }
      }
      // Two cells whose character the mapping tables differ on: the
      // browser's and Windows' code page 936 (kept above) have U+00B7 and
      // U+2014 there, glibc's GB2312 U+30FB and U+2015.  Either is the
      // cell's character.
      gb2312Leads.set(0x30fb, 0xa1);
      gb2312Leads.set(0x2015, 0xa1);
    }
    return gb2312Leads.get(codePoint) || 0;
  }

  // One run of the program.  Its hooks are what page_bridge.js calls; once
  // another run has begun they do nothing, and a wait of this one is never
  // answered.
  class Run {
    constructor(inputFile) {
      this.inputFile = inputFile; // null: typed at the prompts
      this.filePosition = 0;
      this.output = [];
      this.screenDecoder = new TextDecoder('gb18030');
      this.mode = 'line'; // 'line', 'key', 'ended' (the key is in), 'finished' (its status shown)
      // The line being edited: per character typed, {text, columns}, the
      // columns its echo took (a tab's once on the screen); a combining
      // mark is in its base's text.
      this.line = [];
      this.lines = []; // lines handed over and not yet read: byte arrays, or null for an end
      this.reader = null; // the program waiting for input: {size, resolve}
      this.keyBytes = [];
      this.keyWaiter = null; // {resolve, timer}
      this.hooks = {
        write: (stream, bytes) => this.write(stream, bytes),
        readInput: (size) => this.readInput(size),
        unreadInput: (count) => this.unreadInput(count),
        beginKeyWait: () => this.beginKeyWait(),
        nextKeyByte: (timeout) => this.nextKeyByte(timeout),
        endKeyWait: () => this.endKeyWait(),
        gb2312LeadByte: (bytes) => this.gb2312LeadByte(bytes),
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
        show(this.screenDecoder.decode(bytes, { stream: true }));
      } else {
        show(new TextDecoder().decode(bytes).replace(/\n/g, '\r\n'));
      }
    }

    readInput(size) {
      return new Promise((resolve) => {
        if (!this.current) {
          return;
        }
        if (this.inputFile !== null) {
          const chunk = this.inputFile.slice(this.filePosition, this.filePosition + size);
          this.filePosition += chunk.length;
          resolve(chunk);
          return;
        }
        this.reader = { size, resolve };
        setState('input');
        this.handOver();
      });
    }

    // A file can seek back; what was typed cannot be given back.
    unreadInput(count) {
      if (this.inputFile !== null) {
        this.filePosition -= count;
      }
    }

    // Answers a waiting read from the lines handed over.
    handOver() {
      if (this.reader === null || this.lines.length === 0) {
        return;
      }
      const { size, resolve } = this.reader;
      let chunk = this.lines.shift();
      if (chunk === null) {
        chunk = new Uint8Array(0);
      } else if (chunk.length > size) {
        this.lines.unshift(chunk.slice(size));
        chunk = chunk.slice(0, size);
      }
      this.reader = null;
      setState('running');
      resolve(chunk);
    }

    // Line mode: the terminal's editing of the line being typed.  The
    // echo of all of data goes to the screen at once, however long.
    type(data) {
      let echo = '';
      const flush = () => {
        if (echo !== '') {
          show(echo);
          echo = '';
        }
      };
      for (const character of data) {
        const code = character.codePointAt(0);
        if (code === 13 || code === 10) {
          echo += '\r\n';
          this.handOverLine('\n');
        } else if (code === 127 || code === 8) {
          flush();
          this.erase(1);
        } else if (code === 21) {
          flush();
          this.erase(this.line.length);
        } else if (code === 4) {
          if (this.line.length === 0) {
            this.lines.push(null);
          } else {
            this.handOverLine('');
          }
        } else if (code === 3) {
          show(`${echo}^C\r\n`);
          this.finish(interruptedStatus, () => text.interrupted);
          return;
        } else if (code === 9) {
          flush();
          const entry = { text: character, columns: 0 };
          show(() => {
            entry.columns = tabColumns();
            return character;
          });
          this.line.push(entry);
        } else {
          const shown = echoOf(code, character);
          const columns = shown === character ? unicode.wcwidth(code) : shown.length;
          if (columns === 0 && this.line.length > 0) {
            this.line[this.line.length - 1].text += character;
          } else {
            this.line.push({ text: character, columns });
          }
          echo += shown;
        }
      }
      flush();
      this.handOver();
    }

    handOverLine(end) {
      this.lines.push(utf8.encode(this.line.map((entry) => entry.text).join('') + end));
      this.line = [];
    }

    // Back over what the last count characters took, blanking it; made
    // once their echo is on the screen, where a tab's width is known.  The
    // terminal's reverse wraparound takes a backspace back over the end of
    // a wrapped row.
    erase(count) {
      const entries = this.line.splice(-count, count);
      if (entries.length > 0) {
        show(() =>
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
      if (!this.current) {
        return;
      }
      this.mode = 'key';
      this.line = [];
      this.lines = [];
      this.keyBytes = [];
      showStatus('keyWait');
      setState('key');
    }

    // One key's bytes, or a paste's: the program takes the first key of
    // them, and what is left is dropped at the end of the wait.
    press(data) {
      for (const byte of utf8.encode(data)) {
        this.keyBytes.push(byte);
      }
      if (this.keyWaiter !== null && this.keyBytes.length > 0) {
        const { resolve, timer } = this.keyWaiter;
        clearTimeout(timer);
        this.keyWaiter = null;
        resolve(this.keyBytes.shift());
      }
    }

    nextKeyByte(timeout) {
      return new Promise((resolve) => {
        if (!this.current) {
          return;
        }
        if (this.keyBytes.length > 0) {
          resolve(this.keyBytes.shift());
          return;
        }
        const timer = timeout < 0 ? null : setTimeout(() => {
          this.keyWaiter = null;
          resolve(-1);
        }, timeout);
        this.keyWaiter = { resolve, timer };
      });
    }

    // What the key left behind is dropped: nothing spills into the next run.
    endKeyWait() {
      this.keyBytes = [];
      this.mode = 'ended';
    }

    gb2312LeadByte(bytes) {
      return gb2312LeadOf(new TextDecoder().decode(bytes).codePointAt(0));
    }

    finish(exitStatus, how) {
      if (!this.current || this.mode === 'finished') {
        return;
      }
      this.mode = 'finished';
      showStatus('ended', exitStatus, how || (() => keyName(exitStatus)));
      document.body.dataset.status = String(exitStatus);
      setState('ended');
    }
  }

  let run = null;
  let runCount = 0;

  // The page's state, for whoever drives it (the tests): 'running',
  // 'input' (a read waits), 'key' (key mode), 'ended'; and which run.
  function setState(state) {
    document.body.dataset.state = state;
  }

  // A new run, typed at the prompts or, given a file's bytes, from them.
  // The terminal is reset once what the last run wrote is on its screen.
  function startRun(inputFile, fileName) {
    run = new Run(inputFile);
    const thisRun = run;
    document.body.dataset.run = String(++runCount);
    show(() => {
      terminal.reset();
      return '\x1b[?45h'; // reverse wraparound, for Backspace (Run.erase)
    });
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

  // Which keys the terminal takes (true) and which it leaves to the
  // browser (false).  The browser keeps copy (Ctrl+C with a selection),
  // paste (Ctrl+V, Shift+Insert; xterm.js then types in what is pasted)
  // and the Cmd shortcuts always.  At the key wait the terminal takes the
  // rest, as a terminal sends it.  At a prompt it takes only what the line
  // has a use for: text, Enter, Backspace, Tab, Ctrl-C, Ctrl-D, Ctrl-J,
  // Ctrl-U; Esc then Tab, and Shift+Tab, leave the terminal.
  const lineKeys = /^(Enter|Backspace|Tab|Process|Unidentified|Dead|AltGraph|Compose|Shift|Control|Alt|CapsLock)$/;
  const lineCtrlKeys = ['c', 'd', 'j', 'u'];
  const onMac = /Mac|iPhone|iPad/.test(navigator.platform);
  let afterEscape = false;
  function takesKey(event) {
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const ctrl = event.ctrlKey && !event.altKey; // Ctrl with Alt: AltGr
    if (
      event.metaKey ||
      (ctrl && key === 'v') ||
      (event.shiftKey && key === 'Insert') ||
      (((ctrl && key === 'c') || (event.ctrlKey && key === 'Insert')) && terminal.hasSelection())
    ) {
      return false;
    }
    if (run === null || run.mode === 'key') {
      return run !== null;
    }
    if (run.mode !== 'line') {
      return false;
    }
    const leaving = afterEscape;
    if (event.type === 'keydown' && !/^(Shift|Control|Alt|Meta)$/.test(key)) {
      afterEscape = key === 'Escape';
    }
    if (key === 'Tab') {
      return !leaving && !event.shiftKey && !event.ctrlKey && !event.altKey;
    }
    if (ctrl) {
      return lineCtrlKeys.includes(key);
    }
    if (event.altKey && !event.ctrlKey) {
      return onMac && key.length === 1; // Option gives a character on a Mac
    }
    return key.length === 1 || lineKeys.test(key);
  }
  // Whether the data now coming in is from a key pressed (xterm.js sends
  // it while handling the keydown) or is text a keyboard put in.
  let fromKeyDown = false;
  const inputMethodKey = 229;
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.keyCode === inputMethodKey) {
      return false; // what it puts in comes as input (below)
    }
    if (event.type === 'keydown') {
      fromKeyDown = true;
      queueMicrotask(() => {
        fromKeyDown = false;
      });
    }
    return takesKey(event);
  });

  terminal.onData(takeData);
  function takeData(data) {
    if (run === null) {
      return;
    }
    if (run.mode === 'key') {
      // A phone's keyboard may put in its Enter as a line break; a
      // terminal sends Enter as CR.  Ctrl-J pressed is LF still.
      run.press(data === '\n' && !fromKeyDown ? '\r' : data);
    } else if (run.mode === 'line' && run.inputFile === null) {
      run.type(data);
    }
  }

  // What a keyboard puts in that xterm.js in screen-reader mode leaves to
  // the page: text with no key down and no composition (an emoji picker,
  // dictation), and what follows a keydown of 229, "the input method has
  // the key" (a phone's keyboard: digits, its Enter as a line break, its
  // Backspace).  xterm.js would look for the latter in its textarea a task
  // after the keydown, which may come before the text does.  Text composed
  // in an input method stays xterm.js's.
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
      takeData(data);
    }
  });

  // The keys a phone keyboard lacks, for the key wait.
  for (const button of document.querySelectorAll('#key-row button')) {
    button.addEventListener('click', () => {
      if (run !== null && run.mode === 'key') {
        run.press(button.dataset.key);
      }
    });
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
  // once drawn() settles (all the page wrote is on it), and the GB2312
  // table.
  window.bstPage = {
    terminal,
    drawn: () => new Promise((resolve) => show(() => (resolve(), ''))),
    gb2312LeadOf,
  };

  startRun(null);
})();
