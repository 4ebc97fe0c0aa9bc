// The page is the desktop program's window: the same controls, texts, keys and behaviour, with
// the same synthesis core compiled to WebAssembly.
import loadCore from './core.js';
import {Player} from './playback.js';
import {saveTone} from './save.js';
import {TrackBar} from './slider.js';
import {takeTouches} from './touch.js';
import {Trace} from './trace.js';

// The program's own warning texts.
const TEXTS = {
  deviceOpen: 'ウエーブフォームオーディオが開けません',
  save: '音のファイルを保存できませんでした。\n%1\n%2',
};

// The level sliders, left to right: harmonic index, place, start position, heading, level
// label with its font.
const LEVELS = [
  {index: -1, bar: 'TrackBar05', left: 10, top: 72, height: 50, start: 100, heading: '0.5倍',
   headingId: 'Label45', headingLeft: 10, headingTop: 56, label: 'Label05', labelLeft: 18,
   font: 'arial'},
  {index: 0, bar: 'TrackBar15', left: 40, top: 72, height: 50, start: 100, heading: '1.5倍',
   headingId: 'Label35', headingLeft: 40, headingTop: 56, label: 'Label15', labelLeft: 48,
   font: 'arial'},
  {index: 1, bar: 'TrackBar1', left: 75, top: 32, height: 90, start: 50, heading: '基本',
   headingId: 'Label21', headingLeft: 79, headingTop: 16, label: 'Label1', labelLeft: 79,
   font: 'arial'},
  ...[2, 3, 4, 5, 6, 7, 8].map((j) => ({
    index: j, bar: `TrackBar${j}`, left: 110 + 35 * (j - 2), top: 32, height: 90, start: 100,
    heading: `${j}倍`, headingId: `Label2${j}`, headingLeft: [115, 150, 186, 221, 257, 292, 328][j - 2],
    headingTop: 16, label: `Label${j}`, labelLeft: [115, 150, 186, 221, 257, 292, 328][j - 2],
    font: j <= 3 ? 'japanese' : 'window',
  })),
];
// Harmonic indices of the level sliders in tab order.
const TAB_ORDER = [-1, 1, 3, 4, 5, 6, 7, 8, 2, 0];
const MIN_FREQ = 256;

// The core's functions and views of its memory.
function wrapCore(m) {
  const samples = m._synth_block_samples();
  return {
    setLevel: (i, level) => m._synth_set_level(i, level),
    setBaseFreq: (hz) => m._synth_set_base_freq(hz),
    level: (i) => m._synth_level(i),
    baseFreq: () => m._synth_base_freq(),
    build: () => m._synth_build(),
    delayFactor: () => m._synth_delay_factor(),
    traceArea: (w, h) => m._synth_trace_area(w, h),
    tracePoints: () => {
      const at = m._synth_trace_points() >> 2;
      return m.HEAP32.slice(at, at + 2 * m._synth_trace_count());
    },
    renderBlock: () => {
      const at = m._synth_render_block() >> 1;
      return m.HEAP16.subarray(at, at + samples);
    },
    save: (seconds) => {
      const size = m._synth_save(seconds);
      const at = m._synth_file_bytes();
      return m.HEAPU8.slice(at, at + size);
    },
  };
}

function label(parent, id, text, left, top, extraClass = '') {
  const el = document.createElement('span');
  el.id = id;
  el.className = `label ${extraClass}`.trim();
  el.textContent = text;
  el.style.left = `${left}px`;
  el.style.top = `${top}px`;
  parent.append(el);
  return el;
}

function showWarning(text) {
  const dialog = document.getElementById('Warning');
  document.getElementById('WarningText').textContent = text;
  if (!dialog.open) dialog.showModal();
}

async function main() {
  const workletSource = fetch(new URL('worklet.js', import.meta.url)).then((r) => r.text());
  const core = wrapCore(await loadCore());
  const $ = (id) => document.getElementById(id);
  const panel1 = $('Panel1');
  const panel3 = $('Panel3');
  const playBtn = $('PlayBtn');

  const player = new Player(core, workletSource, {
    onPlaying: (playing) => { playBtn.textContent = playing ? 'Stop' : 'Start'; },
    onFailure: () => showWarning(TEXTS.deviceOpen),
  });
  core.build();  // the first table; the trace area's points come with the area
  const trace = new Trace($('PaintBox1'), core);

  // A change of the table: rebuild, redraw, and a tone that plays stops.
  const updateSound = () => {
    core.build();
    trace.draw();
    if (player.playing) player.stop();
  };

  // Headings and level labels first, in the page's reading order; the sliders in tab order.
  const levelLabels = new Map();
  for (const c of LEVELS) {
    label(panel1, c.headingId, c.heading, c.headingLeft, c.headingTop);
    const cls = c.font === 'window' ? 'level' : `level ${c.font}`;
    levelLabels.set(c.index, label(panel1, c.label, String(core.level(c.index)), c.labelLeft, 122,
                                   cls));
  }
  const sliders = [];
  for (const index of TAB_ORDER) {
    const c = LEVELS.find((l) => l.index === index);
    sliders.push(new TrackBar({
      id: c.bar, parent: panel1, vertical: true, left: c.left, top: c.top, width: 30,
      height: c.height, max: 100, page: 5, tick: 10, position: c.start,
      labelledBy: c.headingId, describedBy: 'LevelDesc', shown: (p) => 100 - p,
      onChange: (bar) => {
        const level = 100 - bar.position;
        core.setLevel(index, level);
        levelLabels.get(index).textContent = String(level);
        updateSound();
      },
    }));
  }
  const readout = $('Label0');
  const baseFreqBar = new TrackBar({
    id: 'BaseFreqBar', parent: panel3, vertical: false, left: 2, top: 24, width: 87, height: 33,
    max: 1024, page: 20, tick: 80, position: 0, labelledBy: 'Label19',
    describedBy: 'BaseFreqDesc', shown: (p) => p + MIN_FREQ, unit: ' Hz',
    onChange: (bar) => {
      const hz = bar.position + MIN_FREQ;
      core.setBaseFreq(hz);
      readout.textContent = `${hz} Hz`;
      updateSound();
    },
  });
  panel3.insertBefore(baseFreqBar.el, readout);  // before the play button in the tab order
  takeTouches([...sliders, baseFreqBar], [playBtn, $('CloseBtn'), $('SaveBtn')]);

  playBtn.addEventListener('click', () => {
    if (player.playing) player.stop(); else player.start();
  });
  $('SaveBtn').addEventListener('click', () => {
    if (player.playing) player.stop();
    saveTone(core, {
      // Both at once: a "%2" inside the file's name stays as it is.
      onFailure: (name, reason) =>
        showWarning(TEXTS.save.replace(/%([12])/g, (_, n) => (n === '1' ? name : reason))),
    });
  });
  $('CloseBtn').addEventListener('click', () => {
    player.stop();
    window.close();  // browsers close only a tab that a script opened
  });
  // Alt+X presses the close button, as its underlined X says (the button's access key).
  document.addEventListener('keydown', (e) => {
    if (e.altKey && !e.ctrlKey && !e.metaKey && e.code === 'KeyX') {
      e.preventDefault();
      $('CloseBtn').click();
    }
  });
  window.addEventListener('pagehide', () => player.stop());

  // The site kept for use without a network, and for an installed app's window. Where there is
  // no service worker (a page opened from a file, a browser that has none) the page works the
  // same online.
  navigator.serviceWorker?.register('sw.js').catch(() => {});

  document.documentElement.dataset.ready = 'true';
  performance.mark('interactive');  // for the benchmark: load → controls working
}

main();
