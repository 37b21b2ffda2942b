// The page's terminal, xterm.js and its fit add-on, which the build bundles
// into terminal.js: one classic script, since a module script does not run
// from file://, made from their ESM builds, which are smaller than the UMD
// ones.  It defines the globals that the UMD builds define, which page.js
// uses.
import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';

window.Terminal = Terminal;
window.FitAddon = { FitAddon };
