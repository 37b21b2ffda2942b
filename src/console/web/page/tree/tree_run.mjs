// One run's tree, fed with the run's output bytes as they come.
import { RunOutput } from './run_output.mjs';
import { applyListed, applyTurn, emptyTree } from './search_tree.mjs';

export class TreeRun {
  constructor() {
    this.output = new RunOutput();
    this.tree = emptyTree();
  }

  // Returns the turns that bytes completed (tree.last of each, in order),
  // or null where nothing in the tree changed.
  take(bytes) {
    let changed = false;
    const turns = [];
    for (const event of this.output.take(bytes)) {
      // The heading itself changes nothing: the last turn stays marked
      // through the listing.
      if (event.kind === 'listed') {
        applyListed(this.tree, event.key);
        changed = true;
      } else if (event.kind !== 'listing' && applyTurn(this.tree, event)) {
        turns.push(this.tree.last);
        changed = true;
      }
    }
    return changed ? turns : null;
  }
}

// What a screen reader says of a turn, one short line.
export function announcement(turn, words) {
  return turn.kind === 'found'
    ? words.treeFoundKey(turn.key)
    : words.treeInserted(turn.key, turn.parent?.key, turn.side);
}
