// Touch: a finger is far wider than the desktop's thumbs (16 × 10) and buttons (75 × 25), so a
// touch is taken by the nearest thumb or button within REACH pixels on screen, whatever lies
// under it: each then has a target of at least 44 × 44 on screen, while every control keeps its
// look and place. A touch near a thumb drags it; a touch near a button presses it when the finger
// lifts near it. A touch with nothing within reach, or right on a control, goes to what is under
// it as before (a tap in a channel far from the thumb pages). Mouse and pen are left alone.

const REACH = 22;  // device-independent pixels on screen, either side of a target

// Distance on screen from a point to a rectangle (0 inside), along the farther axis, so that the
// reach around a target is a rectangle REACH wider on every side.
function distance(x, y, r, scale) {
  const dx = Math.max(r.left - x, 0, x - r.right);
  const dy = Math.max(r.top - y, 0, y - r.bottom);
  return Math.max(dx, dy) * scale;
}

// The page's zoom on screen: CSS pixels times this are device-independent pixels (a phone fits
// the 384-pixel window into a narrower screen by the viewport's scale).
function screenScale() {
  return window.visualViewport?.scale ?? 1;
}

// sliders: the TrackBars; buttons: the push buttons. The reach of the controls at the window's
// edge lies partly outside it, so the whole document is watched.
export function takeTouches(sliders, buttons) {
  const root = document;
  const targets = [
    ...sliders.map((slider) => ({el: slider.thumb, slider})),
    ...buttons.map((button) => ({el: button, button})),
  ];
  const nearest = (e) => {
    const scale = screenScale();
    let best = null, bestDistance = Infinity;
    for (const t of targets) {
      const d = distance(e.clientX, e.clientY, t.el.getBoundingClientRect(), scale);
      if (d < bestDistance) { best = t; bestDistance = d; }
    }
    return bestDistance <= REACH ? best : null;
  };

  // Captured before the controls see it, so that a near touch is not also a page step or a
  // press of whatever lies under it.
  root.addEventListener('pointerdown', (e) => {
    // A warning shown holds the window's controls back (they are inert), near or not.
    if (e.pointerType !== 'touch' || !e.isPrimary || document.querySelector('dialog[open]')) return;
    const target = nearest(e);
    if (!target || target.el.contains(e.target)) return;
    e.stopPropagation();
    e.preventDefault();
    if (target.slider) {
      target.slider.grab(e);
      return;
    }
    // A button: pressed when the finger lifts within reach of it, as a tap on it would be.
    const button = target.button;
    const lifted = (up) => {
      root.removeEventListener('pointerup', lifted, true);
      root.removeEventListener('pointercancel', lifted, true);
      if (up.pointerId !== e.pointerId) return;
      up.stopPropagation();
      if (up.type === 'pointerup' && nearest(up)?.button === button) {
        button.focus();
        button.click();
      }
    };
    root.addEventListener('pointerup', lifted, true);
    root.addEventListener('pointercancel', lifted, true);
  }, true);
  // The click that a near touch would otherwise send to what is under it.
  root.addEventListener('click', (e) => {
    if (e.pointerType !== 'touch' || document.querySelector('dialog[open]')) return;
    const target = nearest(e);
    if (target && !target.el.contains(e.target)) {
      e.stopPropagation();
      e.preventDefault();
    }
  }, true);
}
