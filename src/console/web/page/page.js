// bst's page: an xterm.js terminal that behaves as a terminal does for a
// program, and the runs of the program (bst.js, from the same sources as
// every other build) in it.
//
//   At the prompts the terminal is in line mode: what is typed is echoed,
//   Backspace takes back a character, Ctrl-U the line, Enter hands the line
//   over with its line end, Ctrl-D at the start of a line ends the input,
//   Ctrl-C interrupts the run (status 130, as a shell reports SIGINT).
//   For the final key it is in key mode: nothing is echoed, and the bytes
//   the terminal sends for the key go to the program as they are.
//   The program's output is GB2312 bytes: they are kept as they are, for
//   "Save the output", and decoded for the screen only.
//   "Input from a file" (or a file dropped on the terminal) runs the
//   dialogue from the file's bytes, as `bst < file` does; the key is still
//   read from the terminal.
'use strict';

(() => {
  const terminal = new Terminal({
    cols: 80,
    rows: 30,
    fontSize: 16,
    // A CJK font as well, for the Chinese: where the first has no glyph,
    // the browser takes the next that has one.
    fontFamily:
      '"DejaVu Sans Mono", "WenQuanYi Zen Hei Mono", "Noto Sans Mono CJK SC", "Source Han Mono SC", "Microsoft YaHei", "PingFang SC", monospace',
    cursorBlink: true,
  });
  terminal.open(document.getElementById('terminal'));

  const status = document.getElementById('status');
  const saveButton = document.getElementById('save-output');
  const newRunButton = document.getElementById('new-run');
  const fileInput = document.getElementById('input-file');
  const utf8 = new TextEncoder();

  const standardOutput = 1;
  const interruptedStatus = 130;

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
    }
    return gb2312Leads.get(codePoint) || 0;
  }

  // Columns a character takes on the screen: 2 for the wide East Asian
  // ones, which Backspace must erase whole.
  function columnsOf(codePoint) {
    const wide =
      (codePoint >= 0x1100 && codePoint <= 0x115f) ||
      (codePoint >= 0x2e80 && codePoint <= 0xa4cf) ||
      (codePoint >= 0xac00 && codePoint <= 0xd7a3) ||
      (codePoint >= 0xf900 && codePoint <= 0xfaff) ||
      (codePoint >= 0xfe30 && codePoint <= 0xfe4f) ||
      (codePoint >= 0xff00 && codePoint <= 0xff60) ||
      (codePoint >= 0xffe0 && codePoint <= 0xffe6) ||
      (codePoint >= 0x20000 && codePoint <= 0x3fffd);
    return wide ? 2 : 1;
  }

  // What the status says of the key that gave it.
  function keyName(code) {
    const names = { 0: 'a function or cursor key', 3: 'Ctrl-C', 13: 'Enter', 27: 'Esc', 32: 'Space' };
    if (names[code] !== undefined) {
      return names[code];
    }
    if (code > 32 && code < 127) {
      return String.fromCharCode(code);
    }
    return code >= 0x80 ? 'the first byte of a character\'s GB2312 code' : 'the key pressed';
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
      this.line = []; // the line being edited: its characters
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
        terminal.write(this.screenDecoder.decode(bytes, { stream: true }));
      } else {
        terminal.write(new TextDecoder().decode(bytes).replace(/\n/g, '\r\n'));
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

    // Line mode: the terminal's editing of the line being typed.
    type(data) {
      if (data.startsWith('\x1b')) {
        return; // a cursor or function key: no editing here
      }
      for (const character of data) {
        const code = character.codePointAt(0);
        if (code === 13) {
          terminal.write('\r\n');
          this.lines.push(utf8.encode(this.line.join('') + '\n'));
          this.line = [];
        } else if (code === 127 || code === 8) {
          this.erase(1);
        } else if (code === 21) {
          this.erase(this.line.length);
        } else if (code === 4) {
          this.lines.push(this.line.length === 0 ? null : utf8.encode(this.line.join('')));
          this.line = [];
        } else if (code === 3) {
          terminal.write('^C\r\n');
          this.finish(interruptedStatus, 'interrupted by Ctrl-C');
          return;
        } else if (code >= 32) {
          this.line.push(character);
          terminal.write(character);
        }
      }
      this.handOver();
    }

    erase(count) {
      for (let i = 0; i < count && this.line.length > 0; ++i) {
        const columns = columnsOf(this.line.pop().codePointAt(0));
        terminal.write('\b'.repeat(columns) + ' '.repeat(columns) + '\b'.repeat(columns));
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
      status.textContent = 'Press one key: the program ends with its code as the exit status.';
      setState('key');
    }

    press(data) {
      this.keyBytes.push(...utf8.encode(data));
      if (this.keyWaiter !== null) {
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
      const text = new TextDecoder().decode(bytes);
      return gb2312LeadOf(text.codePointAt(0));
    }

    finish(exitStatus, how) {
      if (!this.current || this.mode === 'finished') {
        return;
      }
      this.mode = 'finished';
      status.textContent = `bst ended with exit status ${exitStatus} (${how || keyName(exitStatus)}).`;
      document.body.dataset.status = String(exitStatus);
      // Not focused: another key pressed once the run is over must not
      // start a new one unasked.
      newRunButton.hidden = false;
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
  function startRun(inputFile, fileName) {
    run = new Run(inputFile);
    const thisRun = run;
    document.body.dataset.run = String(++runCount);
    terminal.reset();
    terminal.focus();
    newRunButton.hidden = true;
    saveButton.disabled = false;
    delete document.body.dataset.status;
    status.textContent = inputFile === null ? 'Type a number at each prompt.' : `Input from ${fileName}.`;
    setState('running');
    createBst({ bstPage: thisRun.hooks })
      .then((program) => program.ccall('main', 'number', [], [], { async: true }))
      .then((exitStatus) => thisRun.finish(exitStatus))
      .catch((error) => {
        if (thisRun.current) {
          status.textContent = `bst failed: ${error}`;
          setState('failed');
        }
      });
  }

  function startRunFromFile(file) {
    file.arrayBuffer().then((contents) => startRun(new Uint8Array(contents), file.name));
  }

  terminal.onData((data) => {
    if (run === null) {
      return;
    }
    if (run.mode === 'key') {
      run.press(data);
    } else if (run.mode === 'line' && run.inputFile === null) {
      run.type(data);
    }
  });

  saveButton.addEventListener('click', () => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(run.output, { type: 'application/octet-stream' }));
    link.download = 'bst-output.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    terminal.focus();
  });

  newRunButton.addEventListener('click', () => startRun(null));

  // A button, which the keyboard reaches as well, for the hidden chooser.
  document.getElementById('choose-input').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length > 0) {
      startRunFromFile(fileInput.files[0]);
    }
    fileInput.value = '';
  });

  const terminalBox = document.getElementById('terminal');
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

  // For the tests and the benchmark: the terminal, whose screen they read.
  window.bstPage = { terminal };

  startRun(null);
})();
