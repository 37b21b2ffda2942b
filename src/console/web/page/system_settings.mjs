// The terminal as the system's display settings ask, now and whenever they
// change.
//
//   Forced colours (Windows' contrast themes): the terminal draws in the
//   system's colours, read from the browser: Canvas and CanvasText for the
//   screen and the cursor, Highlight and HighlightText for a selection,
//   GrayText for the scroll bar.
//   page.css takes the terminal out of the browser's forcing, which would
//   take away the cursor and the selection (backgrounds) and make visible
//   the rows xterm.js keeps, transparent, for a screen reader.
//   Reduced motion: the cursor does not blink.

// A system colour as the browser resolves it now.
function systemColour(probe, name) {
  probe.style.color = name;
  return getComputedStyle(probe).color;
}

function systemTheme() {
  const probe = document.createElement('span');
  document.body.append(probe);
  const colour = (name) => systemColour(probe, name);
  const theme = {
    background: colour('Canvas'),
    foreground: colour('CanvasText'),
    cursor: colour('CanvasText'),
    cursorAccent: colour('Canvas'),
    selectionBackground: colour('Highlight'),
    selectionForeground: colour('HighlightText'),
    selectionInactiveBackground: colour('GrayText'),
    scrollbarSliderBackground: colour('GrayText'),
    scrollbarSliderHoverBackground: colour('CanvasText'),
    scrollbarSliderActiveBackground: colour('Highlight'),
  };
  probe.remove();
  return theme;
}

const forcedColours = matchMedia('(forced-colors: active)');
// A switch between two contrast themes changes the colours alone, which
// the browser tells through the colour scheme, if at all.
const colourScheme = matchMedia('(prefers-color-scheme: dark)');
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

// The terminal's options for the settings now: given to its constructor,
// so that it is drawn once, in them, before the first prompt.
export function systemSettings() {
  return { theme: forcedColours.matches ? systemTheme() : {}, cursorBlink: !reducedMotion.matches };
}

export function followSystemSettings(terminal) {
  const follow = () => Object.assign(terminal.options, systemSettings());
  for (const query of [forcedColours, colourScheme, reducedMotion]) {
    query.addEventListener('change', follow);
  }
}
