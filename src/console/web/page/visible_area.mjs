// The part of the screen the page has: the visual viewport, which a
// phone's keyboard shrinks, kept in page.css's --visible-height and
// --visible-top.  Chromium shrinks the page for the keyboard itself
// (interactive-widget in index.html); Safari does not, and shows the part
// of the page at the visual viewport's offset.
//
// While the terminal has the focus on a touch screen (the keyboard then
// open), the page is that part alone, html[data-typing], scrolled so that
// the terminal and the controls under it are in it: the prompt line and
// the status stay in view.  Where that part is short (a phone held
// sideways), they fill it, html[data-typing="short"].

// Shorter than this, the terminal and the controls fill what is visible.
const shortRem = 34;

export function keepVisibleArea(terminal, touchScreen) {
  const viewport = window.visualViewport;
  if (!viewport) {
    return;
  }
  const root = document.documentElement;
  const main = document.querySelector('main');
  let typing = false;

  // The terminal and the controls into the page's box, which scrolls;
  // their foot, the status, where they are taller than it.
  const bringIntoView = () => {
    const box = document.body.getBoundingClientRect();
    const wanted = main.getBoundingClientRect();
    if (wanted.bottom > box.bottom || wanted.height > box.height) {
      document.body.scrollTop += wanted.bottom - box.bottom;
    } else if (wanted.top < box.top) {
      document.body.scrollTop -= box.top - wanted.top;
    }
  };

  const follow = () => {
    // Pinch-zoomed, the page keeps its size and the reader pans over it.
    const zoomed = viewport.scale > 1.01;
    const height = viewport.height * viewport.scale;
    root.style.setProperty('--visible-height', `${height}px`);
    root.style.setProperty('--visible-top', `${zoomed ? 0 : viewport.offsetTop}px`);
    if (typing) {
      const short = height < shortRem * parseFloat(getComputedStyle(root).fontSize);
      root.dataset.typing = short ? 'short' : 'tall';
      requestAnimationFrame(bringIntoView);
    } else {
      delete root.dataset.typing;
    }
  };

  // Kept in view as they change: the key row shown at the key wait, a
  // status on two lines.
  new ResizeObserver(() => typing && bringIntoView()).observe(main);
  viewport.addEventListener('resize', follow);
  viewport.addEventListener('scroll', follow);
  if (touchScreen) {
    terminal.textarea.addEventListener('focus', () => {
      typing = true;
      follow();
    });
    // Once the tap that took the focus away is over: the page changing
    // under it would take its click from the button tapped.
    terminal.textarea.addEventListener('blur', () => {
      setTimeout(() => {
        typing = document.activeElement === terminal.textarea;
        follow();
      });
    });
  }
  follow();
}
