// The trace area: the core's points, one per device-pixel column on screen, drawn as a one-pixel
// white polyline without antialiasing on teal, so that it is as sharp at any devicePixelRatio and
// zoom as the desktop's at any density.

const TEAL = [0, 128, 128];
const WHITE = [255, 255, 255];
// Columns at most: a deep pinch zoom is drawn scaled up rather than at every device pixel.
const MAX_COLUMNS = 4096;

export class Trace {
  // area: the paint box's width and height in CSS pixels. core.traceAreaResized(width, height):
  // the core computes points for a new area and has them drawn; core.tracePoints(): the points.
  constructor(canvas, area, core) {
    this.canvas = canvas;
    this.area = area;
    this.core = core;
    this.context = canvas.getContext('2d');
  }

  // From now on the area follows its size on screen. Browser zoom and some emulations report a
  // new ratio by a resize, not the media query; a pinch zoom or a phone's fitting of the window
  // changes the visual viewport's scale.
  watch() {
    this.fitScreen();
    window.addEventListener('resize', () => this.fitScreen());
    window.visualViewport?.addEventListener('resize', () => this.fitScreen());
  }

  // The area's size on screen in device pixels: devicePixelRatio times the page's own scale (a
  // phone's viewport that fits the window into a narrower screen, a pinch zoom), which the ratio
  // leaves out, as does ResizeObserver's device-pixel box in Chromium.
  fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const {width, height} = this.area;
    const scale = Math.min(window.visualViewport?.scale ?? 1, MAX_COLUMNS / (width * ratio));
    this.fit(Math.round(width * ratio * scale), Math.round(height * ratio * scale));
    if (ratio === this.ratio) return;
    // One listener at a time, for the ratio now in force: an event, not a poll.
    this.ratio = ratio;
    this.ratioQuery?.removeEventListener('change', this.onRatio);
    this.ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
    this.onRatio = () => this.fitScreen();
    this.ratioQuery.addEventListener('change', this.onRatio);
  }

  // Sizes the canvas to width × height device pixels; the core computes points for it and has
  // them drawn.
  fit(width, height) {
    if (width === this.canvas.width && height === this.canvas.height && this.image) return;
    this.canvas.width = width;
    this.canvas.height = height;
    this.image = this.context.createImageData(width, height);
    this.core.traceAreaResized(width, height);
  }

  // Paints the teal background and the current points in white.
  draw() {
    const {width, height} = this.canvas;
    if (this.image?.width !== width || this.image.height !== height) {
      this.image = this.context.createImageData(width, height);
    }
    const data = this.image.data;
    for (let i = 0; i < data.length; i += 4) {
      data[i] = TEAL[0];
      data[i + 1] = TEAL[1];
      data[i + 2] = TEAL[2];
      data[i + 3] = 255;
    }
    const points = this.core.tracePoints();
    const plot = (x, y) => {
      if (x < 0 || y < 0 || x >= width || y >= height) return;
      const i = 4 * (y * width + x);
      data[i] = WHITE[0];
      data[i + 1] = WHITE[1];
      data[i + 2] = WHITE[2];
    };
    for (let k = 0; k + 1 < points.length / 2 || (k === 0 && points.length === 2); ++k) {
      const x0 = points[2 * k], y0 = points[2 * k + 1];
      if (points.length === 2) { plot(x0, y0); break; }
      line(x0, y0, points[2 * k + 2], points[2 * k + 3], plot);
    }
    this.context.putImageData(this.image, 0, 0);
  }
}

// Bresenham's line, both ends included.
function line(x0, y0, x1, y1, plot) {
  const dx = Math.abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const dy = -Math.abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  let error = dx + dy;
  for (;;) {
    plot(x0, y0);
    if (x0 === x1 && y0 === y1) return;
    const e2 = 2 * error;
    if (e2 >= dy) { error += dy; x0 += sx; }
    if (e2 <= dx) { error += dx; y0 += sy; }
  }
}
