// A slider as the desktop's: positions 0 to max, line steps of 1, page steps, tick marks on both
// sides, a thumb 10 pixels long. A vertical slider has position 0 at the top. Every movement
// the user makes calls onChange, also one that leaves the position where it was (a key at an
// end, the end of a drag), as the desktop's change event does.

const THUMB = 10;
const MARGIN = 4;  // between each end of the slider and the thumb's farthest place

export class TrackBar {
  // options: id, vertical, left, top, width, height, max, page, tick, position, labelledBy,
  // describedBy, shown (position -> the value a screen reader reads), unit, onChange. The
  // slider's element (el) is for the caller to place in the window.
  constructor(o) {
    this.max = o.max;
    this.page = o.page;
    this.vertical = o.vertical;
    this.shown = o.shown;
    this.unit = o.unit ?? '';
    this.onChange = o.onChange ?? (() => {});
    this.length = o.vertical ? o.height : o.width;
    this.position = 0;

    const el = document.createElement('div');
    el.id = o.id;
    el.className = `trackbar ${o.vertical ? 'vertical' : 'horizontal'}`;
    Object.assign(el.style, {left: `${o.left}px`, top: `${o.top}px`, width: `${o.width}px`,
                             height: `${o.height}px`});
    el.tabIndex = 0;
    el.setAttribute('role', 'slider');
    el.setAttribute('aria-orientation', o.vertical ? 'vertical' : 'horizontal');
    el.setAttribute('aria-labelledby', o.labelledBy);
    if (o.describedBy) el.setAttribute('aria-describedby', o.describedBy);
    const ends = [this.shown(0), this.shown(this.max)];
    el.setAttribute('aria-valuemin', String(Math.min(...ends)));
    el.setAttribute('aria-valuemax', String(Math.max(...ends)));
    this.el = el;

    const span = this.length - 2 * MARGIN;
    this.channel = this.part('channel', MARGIN + THUMB / 2 - 2, span - THUMB + 4);
    this.fill = this.part('fill', 0, 0);
    for (let p = 0; p <= this.max; p += o.tick) this.addTicks(p);
    if (this.max % o.tick !== 0) this.addTicks(this.max);
    this.thumb = this.part('thumb', 0, THUMB);

    el.addEventListener('keydown', (e) => this.key(e));
    el.addEventListener('pointerdown', (e) => this.pointerDown(e));
    el.addEventListener('pointermove', (e) => this.pointerMove(e));
    el.addEventListener('pointerup', (e) => this.pointerUp(e));
    el.addEventListener('lostpointercapture', () => { this.drag = null; });
    this.set(o.position);
  }

  // A part placed along the slider's axis at offset, extent long.
  part(cls, offset, extent) {
    const p = document.createElement('div');
    p.className = cls;
    this.place(p, offset, extent);
    this.el.append(p);
    return p;
  }

  place(p, offset, extent) {
    if (this.vertical) {
      p.style.top = `${offset}px`;
      p.style.height = `${extent}px`;
    } else {
      p.style.left = `${offset}px`;
      p.style.width = `${extent}px`;
    }
  }

  addTicks(p) {
    const at = this.thumbOffset(p) + THUMB / 2;
    for (const side of [2, 25]) {
      const t = this.part('tick', at, 1);
      if (this.vertical) t.style.left = `${side}px`; else t.style.top = `${side}px`;
    }
  }

  thumbOffset(p) {
    return MARGIN + Math.round((p * (this.length - 2 * MARGIN - THUMB)) / this.max);
  }

  // Sets the position without a change notification: the page's own settings.
  set(p) {
    this.position = Math.min(this.max, Math.max(0, p));
    const at = this.thumbOffset(this.position);
    this.place(this.thumb, at, THUMB);
    // The channel is filled from the bottom to the thumb: the level.
    const bottom = this.length - MARGIN - THUMB / 2;
    if (this.vertical) this.place(this.fill, at + THUMB / 2, bottom - at - THUMB / 2);
    const value = this.shown(this.position);
    this.el.setAttribute('aria-valuenow', String(value));
    this.el.setAttribute('aria-valuetext', `${value}${this.unit}`);
  }

  // A movement by the user: the new position (clamped), then the change handler.
  move(p) {
    this.set(p);  // clamps
    this.onChange(this);
  }

  key(e) {
    const steps = {
      ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1,
      PageUp: -this.page, PageDown: this.page,
    };
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key in steps) this.move(this.position + steps[e.key]);
    else if (e.key === 'Home') this.move(0);
    else if (e.key === 'End') this.move(this.max);
    else return;
    e.preventDefault();
  }

  along(e) {
    const r = this.el.getBoundingClientRect();
    return this.vertical ? e.clientY - r.top : e.clientX - r.left;
  }

  positionAt(thumbStart) {
    const span = this.length - 2 * MARGIN - THUMB;
    return Math.round(((thumbStart - MARGIN) * this.max) / span);
  }

  pointerDown(e) {
    if (e.button !== 0 && e.button !== 1) return;
    this.el.focus();
    const at = this.along(e);
    if (e.button === 1) {
      // The middle button sets the thumb where it is clicked, as the desktop's sliders do.
      this.move(this.positionAt(at - THUMB / 2));
      e.preventDefault();
      return;
    }
    const thumb = this.thumbOffset(this.position);
    if (at >= thumb && at < thumb + THUMB) {
      this.drag = {grab: at - thumb};
      this.el.setPointerCapture(e.pointerId);
    } else {
      // A click in the channel beside the thumb: one page toward it.
      this.move(this.position + (at < thumb ? -this.page : this.page));
    }
    e.preventDefault();
  }

  // A drag begun by a touch that landed near the thumb rather than on it (web/touch.js): the
  // thumb keeps its distance from the finger, as it keeps its grip on the thumb.
  grab(e) {
    this.el.focus();
    this.drag = {grab: this.along(e) - this.thumbOffset(this.position)};
    this.el.setPointerCapture(e.pointerId);
  }

  pointerMove(e) {
    if (!this.drag) return;
    const p = Math.min(this.max, Math.max(0, this.positionAt(this.along(e) - this.drag.grab)));
    if (p !== this.position) this.move(p);
  }

  pointerUp(e) {
    if (!this.drag) return;
    this.drag = null;
    this.el.releasePointerCapture(e.pointerId);
    this.onChange(this);  // the end of a drag, as the desktop's slider reports it
  }
}
