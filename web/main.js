// The page is the desktop program's window over the same core, compiled to WebAssembly: the
// core's session plays, stops, saves and words every warning, and its layout table gives the
// controls. The page is the view (captions, the trace, the warning dialog, the save) and the
// device (playback.js); the core calls both back through Module.page.
import loadCore from './core.js';
import {buildWindow} from './controls.js';
import {WorkletDevice} from './playback.js';
import {saveTone} from './save.js';
import {takeTouches} from './touch.js';
import {Trace} from './trace.js';

// The core's functions and views of its memory.
function wrapCore(m) {
  // A string in the core's memory for the length of a call.
  const withText = (text, call) => {
    const bytes = new TextEncoder().encode(`${text}\0`);
    const at = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, at);
    try {
      return call(at);
    } finally {
      m._free(at);
    }
  };
  return {
    layout: () => {
      const at = m._synth_layout_json();
      return JSON.parse(new TextDecoder().decode(m.HEAPU8.subarray(at, m.HEAPU8.indexOf(0, at))));
    },
    traceAreaResized: (width, height) => m._synth_trace_area_resized(width, height),
    tracePoints: () => {
      const at = m._synth_trace_points() >> 2;
      return m.HEAP32.subarray(at, at + 2 * m._synth_trace_count());
    },
    renderSaveFile: () => {
      const size = m._synth_save_render();
      const at = m._synth_save_bytes();
      return m.HEAPU8.slice(at, at + size);
    },
    saveFailed: (name, reason) =>
      withText(name, (n) => withText(reason, (r) => m._synth_save_failed(n, r))),
    lost: (device, handle, reason) =>
      withText(reason, (r) => m._web_device_lost(device, handle, r)),
  };
}

function showWarning(title, text) {
  const dialog = document.getElementById('Warning');
  document.getElementById('WarningTitle').textContent = title;
  document.getElementById('WarningText').textContent = text;
  if (!dialog.open) dialog.showModal();
}

async function main() {
  const workletSource = fetch(new URL('worklet.js', import.meta.url)).then((r) => r.text());
  const page = {};  // the core's Module.page
  const m = await loadCore({page});
  const core = wrapCore(m);
  const layout = core.layout();
  const form = buildWindow(document.getElementById('SynthSound'), layout,
                           (index, position) => m._synth_slider_changed(index, position));
  const area = layout.controls.find((c) => c.kind === 'PaintBox');
  const trace = new Trace(form.element(area.name), area, core);
  page.view = {
    setCaption: (name, text) => form.setCaption(name, text),
    showWarning,
    save: (filter, pattern) => saveTone(core, filter, pattern),
    drawTrace: () => trace.draw(),
  };
  page.device = new WorkletDevice(workletSource, {
    played: (device, handle, header) => m._web_device_played(device, handle, header),
    lost: core.lost,
  });
  m._synth_create();  // the first table, the captions, the trace
  trace.watch();

  takeTouches(form.sliders, form.buttons);
  form.element('PlayBtn').addEventListener('click', () => m._synth_play_click());
  form.element('SaveBtn').addEventListener('click', () => m._synth_save_click());
  form.element('CloseBtn').addEventListener('click', () => {
    m._synth_form_close();
    window.close();  // browsers close only a tab that a script opened
  });
  // Alt and a button's access key (its underlined letter) press it.
  document.addEventListener('keydown', (e) => {
    const button = /^Key[A-Z]$/.test(e.code) && form.accessKeys.get(e.code.slice(3));
    if (e.altKey && !e.ctrlKey && !e.metaKey && button) {
      e.preventDefault();
      button.click();
    }
  });
  window.addEventListener('pagehide', () => m._synth_form_close());

  // The site kept for use without a network, and for an installed app's window. Where there is
  // no service worker (a page opened from a file, a browser that has none) the page works the
  // same online.
  navigator.serviceWorker?.register('sw.js').catch(() => {});

  document.documentElement.dataset.ready = 'true';
  performance.mark('interactive');  // for the benchmark: load → controls working
}

main();
