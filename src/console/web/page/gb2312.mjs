// GB2312 for the program's key wait: the lead byte of a character's code,
// which the program takes as the key's code (0: GB2312 lacks it).

// Whether GB2312 has a character at lead, trail: its symbol rows A1-A9,
// where only these cells are filled, and its hanzi rows B0-F7.  The
// browser's decoder is GBK's and fills more (the euro sign at A2E3, GBK's
// own symbols, private use): those stay out.
const symbolCells = {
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
function inGb2312(lead, trail) {
  if (lead >= 0xb0 && lead <= 0xf7) {
    return trail >= 0xa1 && trail <= (lead === 0xd7 ? 0xf9 : 0xfe);
  }
  return (symbolCells[lead] || []).some(([first, last]) => trail >= first && trail <= last);
}

// Code point -> lead byte; built at the first character that needs it.
let leads = null;
function buildLeads() {
  leads = new Map();
  const decoder = new TextDecoder('gbk');
  for (let lead = 0xa1; lead <= 0xf7; ++lead) {
    for (let trail = 0xa1; trail <= 0xfe; ++trail) {
      if (inGb2312(lead, trail)) {
        leads.set(decoder.decode(new Uint8Array([lead, trail])).codePointAt(0), lead);
      }
    }
  }
  // Two cells whose character the mapping tables differ on: the browser's
  // and Windows' code page 936 (kept above) have U+00B7 and U+2014 there,
  // glibc's GB2312 U+30FB and U+2015.  Either is the cell's character.
  leads.set(0x30fb, 0xa1);
  leads.set(0x2015, 0xa1);
}

export function gb2312LeadOf(codePoint) {
  if (leads === null) {
    buildLeads();
  }
  return leads.get(codePoint) || 0;
}
