// gb2312_table.mjs PAGE_DIR
//
// The page's GB2312 table (which character has which lead byte: the
// first byte of its code, the final key's code for a character typed)
// against the host's iconv, for every cell of GB2312's 94 by 94 and for
// the characters that only GBK has, which must give 0: the browser's
// decoder, which the page builds its table with, is GBK's.
import { spawnSync } from 'node:child_process';

import { Problems, fileUrlOf, launchBrowser, openPage } from './page_driver.mjs';

const [pageDir] = process.argv.slice(2);

// Each cell's two bytes on a line of its own: iconv -c leaves the line
// empty where GB2312 has no character, so line i is cell i.
const cells = [];
for (let lead = 0xa1; lead <= 0xfe; ++lead) {
  for (let trail = 0xa1; trail <= 0xfe; ++trail) {
    cells.push([lead, trail]);
  }
}
const converted = spawnSync('iconv', ['-c', '-f', 'GB2312', '-t', 'UTF-8'], {
  input: Buffer.from(cells.flatMap((cell) => [...cell, 0x0a])),
  encoding: 'utf8',
});
const decoded = converted.stdout.split('\n');
if (decoded.length !== cells.length + 1) {
  throw new Error(`iconv gave ${decoded.length - 1} lines for ${cells.length} cells: ${converted.stderr}`);
}
const expected = new Map();
decoded.slice(0, cells.length).forEach((character, i) => {
  if (character !== '') {
    expected.set(character.codePointAt(0), cells[i][0]);
  }
});
// The two cells whose character the mapping tables differ on: glibc has
// U+30FB and U+2015 at A1A4 and A1AA, the browser and Windows' code page
// 936 U+00B7 and U+2014.  Either is the cell's character.
const otherTables = new Map([
  [0x00b7, 0xa1],
  [0x2014, 0xa1],
]);

const problems = new Problems();
let gbkOnly = 0;
const { browser, close } = await launchBrowser();
try {
  const { page, context } = await openPage(browser, fileUrlOf(pageDir));
  // Every character of GBK (which holds all of GB2312), with the page's
  // lead byte for it.
  const leads = await page.evaluate(() => {
    const decoder = new TextDecoder('gbk');
    const found = [];
    for (let lead = 0x81; lead <= 0xfe; ++lead) {
      for (let trail = 0x40; trail <= 0xfe; ++trail) {
        const character = decoder.decode(new Uint8Array([lead, trail]));
        if (character.length > 0 && character !== '\ufffd' && [...character].length === 1) {
          const codePoint = character.codePointAt(0);
          found.push([codePoint, window.bstPage.gb2312LeadOf(codePoint)]);
        }
      }
    }
    return found;
  });
  for (const [codePoint, lead] of leads) {
    const wanted = expected.get(codePoint) ?? otherTables.get(codePoint) ?? 0;
    gbkOnly += wanted === 0 ? 1 : 0;
    problems.check(lead === wanted, `U+${codePoint.toString(16).toUpperCase()}: lead byte ${lead.toString(16)}, not ${wanted.toString(16)}`);
  }
  // What the browser's GBK lacks is asked for by itself.
  const covered = new Set(leads.map(([codePoint]) => codePoint));
  const missing = [...expected.keys()].filter((codePoint) => !covered.has(codePoint));
  const missingLeads = await page.evaluate((codePoints) => codePoints.map((codePoint) => window.bstPage.gb2312LeadOf(codePoint)), missing);
  missing.forEach((codePoint, i) => {
    problems.check(missingLeads[i] === expected.get(codePoint), `U+${codePoint.toString(16).toUpperCase()}: lead byte ${missingLeads[i].toString(16)}`);
  });
  problems.check(expected.size > 7000 && gbkOnly > 10000, `iconv gave ${expected.size} GB2312 characters, GBK ${gbkOnly} more`);
  if (problems.list.length > 20) {
    problems.list.splice(20, problems.list.length - 20, `and ${problems.list.length - 20} more`);
  }
  await context.close();
} finally {
  await close();
}
problems.finish(`GB2312 table: ${expected.size} cells as iconv has them, ${gbkOnly} GBK-only characters give 0`);
