// The run's output as tree events, from its bytes alone: the search
// messages ("查找成功K=%d" for a key found, "查找失败!插入%d" for a key
// inserted, each ended by a line end) and, after the heading, the listing's
// items ("%d" and two spaces).  The bytes are GB2312, decoded here by a
// decoder of this run's own; a message may come in pieces, so a number is
// taken only once what ends it has come.  A search message shares its line
// with the prompt before it, so nothing is anchored at a line's start.

const foundMark = '查找成功K=';
const insertedMark = '查找失败!插入';
const headingMark = '这个查找树的中序遍历结果是:';
const marks = [foundMark, insertedMark, headingMark];
const longestMark = Math.max(...marks.map((mark) => mark.length));

// A message's number and line end, or the start of one still to come.
const messageEnd = /^(-?\d+)\r?\n/;
const messageEndToCome = /^-?\d*\r?$/;
// A listing item, or the start of one.
const item = /^(-?\d+) {2}/;
const itemToCome = /^-?\d* ?$/;

export class RunOutput {
  constructor() {
    this.decoder = new TextDecoder('gb18030');
    this.pending = '';
    this.inListing = false;
  }

  // The events that bytes complete, in order: {kind: 'inserted' | 'found'
  // | 'listed', key}, and {kind: 'listing'} at the heading.
  take(bytes) {
    this.pending += this.decoder.decode(bytes, { stream: true });
    const events = [];
    for (;;) {
      const event = this.inListing ? this.nextItem() : this.nextMessage();
      if (event === null) {
        return events;
      }
      events.push(event);
    }
  }

  nextMessage() {
    let at = -1;
    let mark = null;
    for (const candidate of marks) {
      const index = this.pending.indexOf(candidate);
      if (index >= 0 && (at < 0 || index < at)) {
        [at, mark] = [index, candidate];
      }
    }
    if (mark === null) {
      // Only the start of a mark can matter still.
      this.pending = this.pending.slice(-(longestMark - 1));
      return null;
    }
    const rest = this.pending.slice(at + mark.length);
    if (mark === headingMark) {
      const end = /^\r?\n/.exec(rest);
      if (end === null) {
        this.pending = this.pending.slice(at);
        return rest === '' || rest === '\r' ? null : this.skip(at, mark);
      }
      this.pending = rest.slice(end[0].length);
      this.inListing = true;
      return { kind: 'listing' };
    }
    const number = messageEnd.exec(rest);
    if (number === null) {
      this.pending = this.pending.slice(at);
      return messageEndToCome.test(rest) ? null : this.skip(at, mark);
    }
    this.pending = rest.slice(number[0].length);
    return { kind: mark === foundMark ? 'found' : 'inserted', key: Number(number[1]) };
  }

  // Past a mark that no message follows, to look for the next.
  skip(at, mark) {
    this.pending = this.pending.slice(at + mark.length);
    return this.nextMessage();
  }

  nextItem() {
    const number = item.exec(this.pending);
    if (number === null) {
      if (!itemToCome.test(this.pending)) {
        this.inListing = false; // the listing is over: nothing else follows it
        this.pending = '';
      }
      return null;
    }
    this.pending = this.pending.slice(number[0].length);
    return { kind: 'listed', key: Number(number[1]) };
  }
}
