// line_discipline.mjs PAGE_DIR POSIX_BST WORKED_EXAMPLE_IN
//
// The page's terminal as a terminal in line mode at a prompt, and what it
// sends at the key wait, for what a person does there: Tab, Ctrl-J, a
// phone keyboard's Enter, a combining mark, a joined emoji, pasted control
// characters (BS among them, which does not erase), Ctrl+V, Shift+Insert,
// Ctrl+C with a selection, Ctrl-D on a non-empty line, a paste of 300,000
// characters.
//
// At a prompt: once the row's moves are made, the input is ended with
// Ctrl-D; the output saved must be the POSIX build's bytes for the input
// the row gives (what a terminal hands the program), and the line the
// first prompt shows what a terminal echoes (tab stops every 8 columns,
// ^X for a control character).  At the key wait: the exit status.
import { readFile } from 'node:fs/promises';

import {
  Problems,
  clipboardText,
  currentRun,
  endInput,
  exitStatus,
  fileUrlOf,
  inputMethodText,
  launchBrowser,
  openPage,
  paste,
  phoneKeyboardText,
  posixOutput,
  runFromFile,
  savedOutput,
  screenRows,
} from './page_driver.mjs';

const [pageDir, posixBst, workedExample] = process.argv.slice(2);
const prompt = '请输入K:'; // 8 columns: a tab after two digits goes to column 16

// A move: [what, argument].
async function move(page, [what, argument]) {
  if (what === 'type') {
    await page.keyboard.type(argument);
  } else if (what === 'press') {
    await page.keyboard.press(argument);
  } else if (what === 'insert') {
    await page.keyboard.insertText(argument); // with no key: an emoji picker, dictation
  } else if (what === 'input-method') {
    await inputMethodText(page, argument);
  } else if (what === 'paste') {
    await paste(page, argument);
  } else if (what === 'shift-insert') {
    await paste(page, argument, 'Shift+Insert');
  } else if (what === 'phone') {
    await phoneKeyboardText(page, argument);
  } else if (what === 'select-all') {
    await page.evaluate(() => window.bstPage.terminal.selectAll());
  }
}

const long = '7 '.repeat(150000); // 300,000 characters

// Each row: its moves at the first prompt, the input that a terminal hands
// the program for them, and the line the first prompt shows (null: not
// looked at).
const atPrompt = [
  {
    name: 'Tab between two numbers',
    moves: [['type', '1'], ['press', 'Tab'], ['type', '2'], ['press', 'Enter']],
    input: '1\t2\n',
    shown: `${prompt}1       2`,
  },
  {
    name: 'Backspace takes back a tab whole',
    moves: [['type', '1'], ['press', 'Tab'], ['press', 'Backspace'], ['type', '2'], ['press', 'Enter']],
    input: '12\n',
    shown: `${prompt}12`,
  },
  {
    name: 'a spreadsheet row pasted with Ctrl+V',
    moves: [['paste', '50\t30\t70\n']],
    input: '50\t30\t70\n',
    shown: `${prompt}50      30      70`,
  },
  {
    name: 'a line pasted with Ctrl+V, then Enter',
    moves: [['paste', '50 30 70'], ['press', 'Enter']],
    input: '50 30 70\n',
    shown: `${prompt}50 30 70`,
  },
  {
    name: 'Shift+Insert pastes',
    moves: [['shift-insert', '42'], ['press', 'Enter']],
    input: '42\n',
    shown: `${prompt}42`,
  },
  {
    name: 'Ctrl-J ends the line',
    moves: [['type', '5'], ['press', 'Control+J']],
    input: '5\n',
    shown: `${prompt}5`,
  },
  {
    name: "a phone keyboard's Enter put in as text",
    moves: [['phone', '6'], ['phone', '\n']],
    input: '6\n',
    shown: `${prompt}6`,
  },
  {
    name: "a phone keyboard's Backspace",
    moves: [['phone', '6'], ['phone', 'Backspace'], ['phone', '7'], ['phone', '\n']],
    input: '7\n',
    shown: `${prompt}7`,
  },
  {
    name: 'a combining mark goes with its base',
    moves: [['type', '2'], ['type', 'e'], ['insert', '\u0301'], ['press', 'Backspace'], ['press', 'Backspace'], ['type', '7'], ['press', 'Enter']],
    input: '7\n',
    shown: `${prompt}7`,
  },
  {
    // Right only while screen-reader mode is on: without it xterm.js takes
    // this text itself as well as the page, and it arrives twice.
    name: 'text put in with no key (an emoji picker, dictation) arrives once',
    moves: [['insert', '5'], ['insert', '😀'], ['press', 'Enter']],
    input: '5😀\n',
    shown: `${prompt}5😀`,
    why: "the page's own handling of text put in is right only with xterm.js's screenReaderMode on",
  },
  {
    name: 'wide characters erased whole',
    moves: [['input-method', '中文'], ['press', 'Backspace'], ['type', '3'], ['press', 'Enter']],
    input: '中3\n',
    shown: `${prompt}中3`,
  },
  {
    name: 'pasted control characters shown as ^X, not acted on',
    moves: [['paste', '1\x07\x1b[2J\x002\n']],
    input: '1\x07\x1b[2J\x002\n',
    shown: `${prompt}1^G^[[2J^@2`,
  },
  {
    name: 'pasted C1 controls never written raw',
    moves: [['paste', '3\u009b2J\u00854\n']],
    input: '3\u009b2J\u00854\n',
    shown: `${prompt}3^[[2J^[E4`,
  },
  {
    // As on a terminal set to erase ^? (the usual): DEL erases, BS does not.
    name: 'a pasted BS is a character of the line, shown as ^H, and stops the number',
    moves: [['paste', '12\b3\n']],
    input: '12\b3\n',
    shown: `${prompt}12^H3`,
  },
  {
    name: 'a joined emoji erased whole by one Backspace',
    moves: [['type', '5'], ['insert', '👩\u200d👩\u200d👧'], ['press', 'Backspace'], ['type', '6'], ['press', 'Enter']],
    input: '56\n',
    shown: `${prompt}56`,
  },
  {
    name: 'a ^X erased whole',
    moves: [['paste', '8\x07'], ['press', 'Backspace'], ['press', 'Enter']],
    input: '8\n',
    shown: `${prompt}8`,
  },
  {
    name: 'Ctrl-D on a non-empty line hands it over and the input goes on',
    moves: [['type', '42'], ['press', 'Control+D'], ['type', '3'], ['press', 'Enter']],
    input: '423\n',
    shown: `${prompt}423`,
  },
  {
    name: 'Ctrl+C with a selection copies it and the run goes on',
    moves: [['select-all'], ['press', 'Control+C'], ['type', '8'], ['press', 'Enter']],
    input: '8\n',
    shown: `${prompt}8`,
    clipboard: `请输入11个数\n${prompt}`,
  },
  {
    name: 'a paste of 300,000 characters',
    moves: [['paste', `${long}\n`]],
    input: `${long}\n`,
    shown: null,
  },
];

// Each row: its moves at the key wait, and the exit status.
const atKeyWait = [
  { name: 'Ctrl+C with nothing selected', moves: [['press', 'Control+C']], code: 3 },
  { name: 'Ctrl+C with a selection copies; the key after it counts', moves: [['select-all'], ['press', 'Control+C'], ['press', 'x']], code: 120 },
  { name: 'Ctrl+V: the first key pasted, the rest dropped', moves: [['paste', '7xyz']], code: 55 },
  { name: 'Shift+Insert: the first key pasted', moves: [['shift-insert', 'q\n']], code: 113 },
  { name: 'a paste of 300,000 characters: the first is the key', moves: [['paste', `a${long}`]], code: 97 },
  { name: "a phone keyboard's Enter put in as text is Enter", moves: [['phone', '\n']], code: 13 },
  { name: 'Ctrl-J pressed is LF', moves: [['press', 'Control+J']], code: 10 },
];

const problems = new Problems();
const worked = await readFile(workedExample);
const { browser, close } = await launchBrowser();
try {
  for (const row of atPrompt) {
    const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir));
    for (const step of row.moves) {
      await move(page, step);
    }
    await endInput(page);
    const saved = await savedOutput(page);
    const expected = posixOutput(posixBst, row.input);
    problems.check(
      saved.equals(expected),
      `at a prompt, ${row.name}: the program was not given ${JSON.stringify(row.input.slice(0, 40))}${row.why ? ` (${row.why})` : ''}`,
    );
    if (row.shown !== null) {
      const screen = await screenRows(page);
      problems.check(
        screen[0] === '请输入11个数' && screen[1] === row.shown,
        `at a prompt, ${row.name}: the screen begins\n${screen.slice(0, 3).join('\n')}\nnot with ${row.shown}`,
      );
    }
    if (row.clipboard !== undefined) {
      const copied = await clipboardText(page);
      problems.check(copied.startsWith(row.clipboard), `at a prompt, ${row.name}: the clipboard holds ${JSON.stringify(copied)}`);
    }
    problems.check(errors.length === 0, `at a prompt, ${row.name}: the page failed: ${errors.join('; ')}`);
    await context.close();
  }

  const { page, context, errors } = await openPage(browser, fileUrlOf(pageDir));
  for (const row of atKeyWait) {
    await runFromFile(page, 'numbers.txt', worked);
    const run = await currentRun(page);
    for (const step of row.moves) {
      await move(page, step);
    }
    const code = await exitStatus(page, run);
    problems.check(code === row.code, `at the key wait, ${row.name}: the exit status is ${code}, not ${row.code}`);
  }
  problems.check(errors.length === 0, `at the key wait: the page failed: ${errors.join('; ')}`);
  await context.close();
} finally {
  await close();
}
problems.finish(`line discipline: ${atPrompt.length} cases at a prompt, ${atKeyWait.length} at the key wait`);
