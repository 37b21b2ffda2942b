// node --test tests/web/line_discipline.test.mjs
//
// The page's line discipline on xterm.js itself, with no browser: for what
// reaches the terminal (keys as xterm.js gives them, paste, a phone's
// text), what each read of the program gets and what the screen shows; the
// key wait's bytes; what a New run's dispose leaves of the old run; and
// the one piece of xterm.js's inside that it rests on.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Terminal } from '@xterm/xterm/lib/xterm.mjs';

import { LineDiscipline, widthsOf } from '../../src/console/web/page/line_discipline.mjs';

const decoder = new TextDecoder();

// A terminal of the given width with a discipline loaded, as the page
// makes one for each run.
function open(columns = 40, options = {}) {
  const terminal = new Terminal({ cols: columns, rows: 6, allowProposedApi: true });
  const events = [];
  const discipline = new LineDiscipline({
    interrupted: () => events.push('interrupted'),
    reading: (waits) => events.push(waits ? 'waits' : 'answered'),
    ...options,
  });
  terminal.loadAddon(discipline);
  return { terminal, discipline, events };
}

// The screen's first rows, a wrapped row joined to the next, without the
// blanks at their ends, once everything written is on it.
async function screen(terminal, discipline) {
  await discipline.drawn();
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let i = 0; i < buffer.length; ++i) {
    const line = buffer.getLine(i);
    const text = line.translateToString(true);
    if (line.isWrapped) {
      rows[rows.length - 1] += text;
    } else {
      rows.push(text);
    }
  }
  while (rows.length > 0 && rows[rows.length - 1].trimEnd() === '') {
    rows.pop();
  }
  return rows.map((row) => row.trimEnd());
}

// What the program's reads get, each of at most size bytes, until one
// would wait: as text, '' for the end of the input.
async function reads(discipline, size = 1024) {
  const got = [];
  for (;;) {
    let answered = false;
    const read = discipline.read(size).then((bytes) => {
      answered = true;
      return bytes;
    });
    await new Promise((resolve) => setImmediate(resolve));
    if (!answered) {
      return got;
    }
    const bytes = await read;
    got.push(decoder.decode(bytes));
    if (bytes.length === 0) {
      return got;
    }
  }
}

// Each row: what the terminal is given at a prompt (one string per
// onData), what the program's reads get, and the screen's first row.
const atPrompt = [
  { name: 'a number and Enter', typed: ['42\r'], reads: ['42\n'], shown: '42' },
  { name: 'Ctrl-J ends the line too', typed: ['5\n'], reads: ['5\n'], shown: '5' },
  { name: 'a tab goes to the next stop of 8', typed: ['1\t2\r'], reads: ['1\t2\n'], shown: '1       2' },
  { name: 'Backspace takes back a tab whole', typed: ['1\t', '\x7f', '2\r'], reads: ['12\n'], shown: '12' },
  { name: 'Backspace takes back a character', typed: ['12', '\x7f', '3\r'], reads: ['13\n'], shown: '13' },
  { name: 'Ctrl-U takes back the line', typed: ['12', '\x15', '3\r'], reads: ['3\n'], shown: '3' },
  { name: 'a wide character erased whole', typed: ['中文', '\x7f', '3\r'], reads: ['中3\n'], shown: '中3' },
  {
    name: 'a combining mark goes with its base',
    typed: ['2e', '\u0301', '\x7f', '\x7f', '7\r'],
    reads: ['7\n'],
    shown: '7',
  },
  { name: 'a control character shown as ^X', typed: ['1\x07\x1b[2J\x002\r'], reads: ['1\x07\x1b[2J\x002\n'], shown: '1^G^[[2J^@2' },
  { name: 'a C1 control never written raw', typed: ['3\u009b2J\u00854\r'], reads: ['3\u009b2J\u00854\n'], shown: '3^[[2J^[E4' },
  { name: 'a ^X erased whole', typed: ['8\x07', '\x7f', '\r'], reads: ['8\n'], shown: '8' },
  // erase ^?, as on a usual terminal: DEL erases, BS is a character.
  { name: 'a BS is a character of the line, shown as ^H', typed: ['12\b3\r'], reads: ['12\b3\n'], shown: '12^H3' },
  { name: 'a BS erased whole by DEL', typed: ['1\b', '\x7f', '2\r'], reads: ['12\n'], shown: '12' },
  {
    name: 'a joined emoji erased whole by one DEL',
    typed: ['5👩\u200d👩\u200d👧', '\x7f', '6\r'],
    reads: ['56\n'],
    shown: '56',
  },
  { name: 'an emoji with a skin tone erased whole', typed: ['5👍🏽', '\x7f', '6\r'], reads: ['56\n'], shown: '56' },
  { name: 'a flag erased whole, and one flag of two', typed: ['🇨🇳🇯🇵', '\x7f', '\r'], reads: ['🇨🇳\n'], shown: '🇨🇳' },
  { name: 'an emoji with its variation selector erased whole', typed: ['5❤\ufe0f', '\x7f', '\r'], reads: ['5\n'], shown: '5' },
  { name: 'a paste of several lines', typed: ['50\t30\r70\r'], reads: ['50\t30\n', '70\n'], shown: '50      30' },
  {
    name: 'Ctrl-D on a line hands it over, and the input goes on',
    typed: ['42\x04', '3\r'],
    reads: ['42', '3\n'],
    shown: '423',
  },
  { name: 'Ctrl-D on an empty line ends the input', typed: ['\x04'], reads: [''], shown: '' },
  { name: 'nothing before Enter: no read is answered', typed: ['12'], reads: [], shown: '12' },
];

for (const row of atPrompt) {
  test(`at a prompt, ${row.name}`, async () => {
    const { terminal, discipline } = open();
    for (const data of row.typed) {
      terminal.input(data);
    }
    assert.deepEqual(await reads(discipline), row.reads);
    assert.equal((await screen(terminal, discipline))[0] ?? '', row.shown);
    terminal.dispose();
  });
}

test('at a prompt, a read smaller than the line gets it in parts', async () => {
  const { terminal, discipline } = open();
  terminal.input('12345\r');
  assert.deepEqual(await reads(discipline, 2), ['12', '34', '5\n']);
  terminal.dispose();
});

test('at a prompt, Backspace goes back over the end of a wrapped row', async () => {
  const { terminal, discipline } = open(10);
  terminal.input('abcdefghijkl');
  terminal.input('\x7f\x7f\x7f');
  terminal.input('Z');
  assert.deepEqual(await screen(terminal, discipline), ['abcdefghiZ']);
  terminal.input('\r');
  assert.deepEqual(await reads(discipline), ['abcdefghiZ\n']);
  terminal.dispose();
});

test('at a prompt, Ctrl-C interrupts the run and takes no more', async () => {
  const { terminal, discipline, events } = open();
  terminal.input('12\x03');
  terminal.input('3\r');
  assert.deepEqual(await reads(discipline), []);
  assert.equal((await screen(terminal, discipline))[0], '12^C');
  assert.ok(events.includes('interrupted'));
  terminal.dispose();
});

test('a read waits until a line is handed over, and says so', async () => {
  const { terminal, discipline, events } = open();
  const read = discipline.read(100);
  terminal.input('7\r');
  assert.equal(decoder.decode(await read), '7\n');
  assert.deepEqual(events, ['waits', 'answered']);
  terminal.dispose();
});

test('with the input from a file, what is typed is dropped', async () => {
  const { terminal, discipline } = open(40, { readsTyping: false });
  terminal.input('12\r');
  assert.deepEqual(await reads(discipline), []);
  assert.deepEqual(await screen(terminal, discipline), []);
  terminal.dispose();
});

// Each row: what the terminal is given at the key wait, and the bytes the
// program's waits for the key get (-1: none came within the wait).
const atKeyWait = [
  { name: 'a letter', typed: ['x'], bytes: [120, -1] },
  { name: 'a cursor key: its sequence', typed: ['\x1b[A'], bytes: [27, 91, 65, -1] },
  { name: "a phone keyboard's Enter put in as a line break is CR", typed: ['\n'], bytes: [13, -1] },
  { name: 'a hanzi: its UTF-8 bytes', typed: ['中'], bytes: [0xe4, 0xb8, 0xad, -1] },
  { name: 'nothing pressed', typed: [], bytes: [-1] },
];

for (const row of atKeyWait) {
  test(`at the key wait, ${row.name}`, async () => {
    const { terminal, discipline } = open();
    discipline.beginKeyWait();
    for (const data of row.typed) {
      terminal.input(data);
    }
    const bytes = [];
    for (let i = 0; i < row.bytes.length; ++i) {
      bytes.push(await discipline.nextKeyByte(20));
    }
    assert.deepEqual(bytes, row.bytes);
    terminal.dispose();
  });
}

test('at the key wait, Shift+Tab leaves the terminal and is no key; Tab is one', () => {
  const { terminal, discipline } = open();
  discipline.beginKeyWait();
  assert.equal(discipline.keyEvent({ type: 'keydown', key: 'Tab', shiftKey: true }), false);
  assert.equal(discipline.keyEvent({ type: 'keydown', key: 'Tab' }), true);
  terminal.dispose();
});

test('the key wait keeps what the terminal sent for the key the program took', async () => {
  const { terminal, discipline } = open();
  discipline.beginKeyWait();
  terminal.input('😀x');
  assert.equal(await discipline.nextKeyByte(-1), 0xf0);
  assert.equal(discipline.key, '😀x');
  terminal.dispose();
});

test('each line handed over is told, as typed', () => {
  const lines = [];
  const { terminal } = open(40, { handedOver: (line) => lines.push(line) });
  terminal.input('１２\r3,4\x04');
  assert.deepEqual(lines, ['１２\n', '3,4']);
  terminal.dispose();
});

test('the key wait drops the line typed before it, and its end drops what the key left', async () => {
  const { terminal, discipline } = open();
  terminal.input('12');
  discipline.beginKeyWait();
  const first = discipline.nextKeyByte(-1);
  terminal.input('xyz');
  assert.equal(await first, 120);
  discipline.endKeyWait();
  terminal.input('q');
  assert.deepEqual(await reads(discipline), []);
  terminal.dispose();
});

test('a dispose leaves nothing of the run to the next: no input, no Esc, no wait answered', async () => {
  const terminal = new Terminal({ cols: 40, rows: 6, allowProposedApi: true });
  const old = new LineDiscipline();
  terminal.loadAddon(old);
  let oldRead = false;
  old.read(100).then(() => (oldRead = true));
  terminal.input('1');
  old.keyEvent({ type: 'keydown', key: 'Escape' });
  old.dispose();
  const next = new LineDiscipline();
  terminal.loadAddon(next);
  terminal.input('2\r');
  assert.deepEqual(await reads(next), ['2\n']);
  assert.equal(oldRead, false);
  assert.equal(next.keyEvent({ type: 'keydown', key: 'Tab' }), true, 'Tab after an Esc of the old run left the terminal');
  terminal.dispose();
});

// xterm.js's widths are the ones it draws with; its public interface does
// not give them, so the discipline reads them from _core.unicodeService.
// If a release of xterm.js moves that, this row names what moved.
test('xterm.js still gives the widths of characters where the line discipline takes them', () => {
  const terminal = new Terminal({ cols: 40, rows: 6 });
  let width;
  assert.doesNotThrow(() => {
    width = widthsOf(terminal);
  }, 'xterm.js has moved _core.unicodeService.wcwidth: Backspace would no longer know how wide a character is');
  assert.deepEqual(
    ['7', '中', '\u0301'].map((character) => width(character.codePointAt(0))),
    [1, 2, 0],
    "xterm.js's _core.unicodeService.wcwidth no longer gives 1, 2, 0 for a digit, a hanzi and a combining mark",
  );
  terminal.dispose();
});
