// The web edition in a browser engine (WEB_ENGINE: chromium, firefox or webkit; harness.mjs),
// driven by real input events (the driver's mouse and keyboard), checked against the desktop
// program's layout, texts, keys, files and sound.
//   node page_test.mjs CASE
// CASE: layout, keys, save, accessibility, failure, close, playback, and in Chromium alone touch
// and offline (those three under tests/support/with-pulse, all under with-xvfb). The environment
// gives SYNTH_SOURCE_DIR (the sources), WEB_SITE (the built site), WAVREF (the native file
// writer) and E2E_CHECK (the desktop tests' checker of recordings).
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {cp, mkdtemp, readdir, readFile, rm, stat, writeFile} from 'node:fs/promises';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {TargetCloseError} from 'puppeteer-core';

import {
  attr, decodePng, ENGINE, launch, liveIntervals, newPage, openPage, run, serve, text, timerCalls,
  until,
} from './harness.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
};

const TEAL = [0, 128, 128];
const WHITE = [255, 255, 255];
// The desktop window's face, and its panels' raised bevel, under its default style.
const FACE = [239, 239, 239];
const LIGHT = [255, 255, 255];
const SHADOW = [159, 159, 159];
const TAB_ORDER = ['TrackBar05', 'TrackBar1', 'TrackBar3', 'TrackBar4', 'TrackBar5', 'TrackBar6',
                   'TrackBar7', 'TrackBar8', 'TrackBar2', 'TrackBar15', 'BaseFreqBar', 'PlayBtn',
                   'CloseBtn', 'SaveBtn'];

// The desktop window's control rectangles, from its own layout test.
async function desktopRectangles() {
  const source = await readFile(join(env('SYNTH_SOURCE_DIR'), 'tests/ui/window_test.cpp'), 'utf8');
  const rows = [...source.matchAll(
      /newRow\("(\w+)"\) << "\w+" << QRect\((\d+), (\d+), (\d+), (\d+)\)/g)];
  assert.ok(rows.length >= 10, 'the desktop layout test lists the controls');
  return rows.map(([, name, ...r]) => ({name, rect: r.map(Number)}));
}

// The rectangle of an element relative to its parent control, in CSS pixels.
const placeOf = (page, id) => page.$eval(`#${id}`, (e) => {
  const r = e.getBoundingClientRect();
  const p = e.parentElement.getBoundingClientRect();
  return [r.left - p.left, r.top - p.top, r.width, r.height];
});
const absolute = (page, id) => page.$eval(`#${id}`, (e) => {
  const r = e.getBoundingClientRect();
  return [r.left, r.top, r.width, r.height];
});

async function focused(page) {
  return page.evaluate(() => document.activeElement?.id ?? '');
}

// The screenshot: the trace's pixels at the worked rows, sharp in device pixels; the teal panel
// inside its rectangle and the window's face outside it; the buttons' texts inside theirs; every
// slider's thumb inside its rectangle.
async function screenshotMatches(page, scale) {
  assert.equal(await page.evaluate(() => window.devicePixelRatio), scale);
  assert.deepEqual(await page.$eval('#PaintBox1', (c) => [c.width, c.height]),
                   [256 * scale, 160 * scale]);
  const shot = await decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  // (WebKit's window is wider than the page's: MiniBrowser has a least width.)
  assert.equal(shot.width, await page.evaluate(() => innerWidth) * scale);
  const at = (x, y) => shot.pixel(Math.floor(x * scale), Math.floor(y * scale));
  const box = [8 + 5, 5 + 5];  // the trace area in the window
  // One table entry per device-pixel column, as the desktop's trace at any density: column 43
  // holds an entry of +0.5, at row h / 2 with h half the area's device height; column 129 one of
  // -0.5, at 3h / 2.
  const h = 80 * scale;
  const trace = (x, y) => shot.pixel(box[0] * scale + x, box[1] * scale + y);
  assert.deepEqual(trace(43, h / 2), WHITE, `positive peak at ${scale}`);
  assert.deepEqual(trace(129, 3 * h / 2), WHITE, `negative peak at ${scale}`);
  assert.deepEqual(trace(43, h / 2 + 1), TEAL, `under the peak at ${scale}`);
  assert.deepEqual(trace(43, h / 2 - 1), TEAL, `over the peak at ${scale}`);
  assert.deepEqual(trace(200 * scale, 20 * scale), TEAL, `background at ${scale}`);
  const [l, t, w, hh] = await absolute(page, 'Panel2');
  assert.deepEqual(at(l + 2, t + 2), TEAL, 'Panel2 inside');
  assert.deepEqual(at(l + w - 3, t + hh - 3), TEAL, 'Panel2 inside');
  // The desktop window's face and bevel colours, whatever the browser's own system colours.
  const face = at(l - 2, t + hh + 2);
  assert.deepEqual(face, FACE, 'the window face under Panel2');
  assert.deepEqual(at(l, t), LIGHT, 'Panel2 bevel, top left');
  assert.deepEqual(at(l + w - 1, t + hh - 1), SHADOW, 'Panel2 bevel, bottom right');
  assert.deepEqual(at(l + w + 2, t + 2), face, 'the window face right of Panel2');
  for (const id of ['PlayBtn', 'SaveBtn', 'CloseBtn']) {
    const [bl, bt, bw, bh] = await absolute(page, id);
    const row = [];
    for (let x = bl + 2; x < bl + bw - 2; ++x) row.push(at(x, bt + bh / 2).join());
    assert.ok(new Set(row).size > 2, `${id} shows its text`);
    assert.deepEqual(at(bl - 3, bt + bh / 2), face, `left of ${id}`);
  }
  for (const id of TAB_ORDER.slice(0, 10)) {
    const [sl, st, sw, sh] = await absolute(page, id);
    const thumb = await absolute(page, `${id} .thumb`);
    assert.ok(thumb[0] >= sl && thumb[0] + thumb[2] <= sl + sw && thumb[1] >= st &&
              thumb[1] + thumb[3] <= st + sh, `${id}'s thumb inside its rectangle`);
  }
}

// The trace on screen at the page's zoom: a canvas of a column for every device pixel the area
// covers, and in the screenshot every column of the area holds the trace, joined to the next.
async function traceUnbroken(page, ratio, zoom, name) {
  const k = ratio * zoom;
  const {canvas, box} = await page.$eval('#PaintBox1', (c) => {
    const r = c.getBoundingClientRect();
    return {canvas: [c.width, c.height], box: [r.left, r.top]};
  });
  assert.deepEqual(canvas, [Math.round(256 * k), Math.round(160 * k)], `${name}: trace columns`);
  const shot = await decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  const [x0, y0] = box.map((v) => Math.round(v * k));
  let previous = null;
  for (let x = x0 + 1; x < x0 + canvas[0] - 1; ++x) {
    let low = Infinity, high = -Infinity;
    for (let y = y0; y < y0 + canvas[1]; ++y) {
      if (shot.pixel(x, y).every((c) => c > 200)) { low = Math.min(low, y); high = y; }
    }
    assert.ok(high >= low, `${name}: no trace in column ${x - x0}`);
    if (previous) {
      assert.ok(low <= previous[1] + 1 && high >= previous[0] - 1,
                `${name}: the trace broken before column ${x - x0}`);
    }
    previous = [low, high];
  }
}

// The name of each engine's stream on PulseAudio (Firefox's is the page's title).
const STREAM = {chromium: 'Playback', firefox: '音の合成', webkit: 'Playback Stream'};

// A recording of the tone followed across its breaks: the checker places the tone, follows it
// to its first difference, and is asked again from there (past any silence); a stretch where it
// cannot place the tone is skipped 64 samples at a time. Where the breaks were (samples into the
// recording), how many came with silence, the samples it could not place, and the samples from
// the first sound to the last.
async function followTone(raw, path) {
  const n = raw.length >> 1;
  const at = (i) => raw.readInt16LE(2 * i);
  let first = 0, last = n - 1;
  while (first < n && at(first) === 0) ++first;
  while (last > first && at(last) === 0) --last;
  const pad = 4410;
  const silence = Buffer.alloc(2 * pad);
  const breaks = [];
  let silences = 0, unplaced = 0;
  for (let from = first; from <= last;) {
    if (from < last && at(from) === 0 && at(from + 1) === 0) {
      ++silences;
      while (at(from) === 0) ++from;
    }
    const file = `${path}.rest`;
    await writeFile(file, Buffer.concat([silence, raw.subarray(2 * from, 2 * (last + 1)), silence]));
    const r = await run(env('E2E_CHECK'), ['recording', file, '0']);
    if (r.code === 0) break;
    const placed = / from sample (\d+) \(phase \d+\) for (\d+) samples/.exec(r.out);
    if (!placed || Number(placed[1]) !== pad) {
      from += 64;
      unplaced += 64;
      // (Past that share the test fails anyway: no need to walk the rest 64 samples at a time.)
      if (unplaced > 0.05 * (last + 1 - first)) break;
    } else {
      from += Number(placed[2]);
      breaks.push(from);
    }
    assert.ok(breaks.length < 100, 'the tone broke more than 100 times');
  }
  return {breaks, silences, unplaced, span: last + 1 - first};
}

// Plays and records at the private server's sink: record(name, {seconds, stop}) starts the
// tone with Start, lets `seconds` of it reach the sink's monitor, runs `stop`, and returns the
// recording once silence has followed; expectTone(path, minSeconds, mark) checks it is the exact
// tone without a seam, naming the server's count of underruns of the browser's stream after log
// line `mark` (logLine()) when it is not.
function sink(page, work) {
  const check = env('E2E_CHECK');
  const monitor = `${env('TEST_SINK')}.monitor`;
  const bytesPerSecond = 2 * 44100;
  const record = async (name, {seconds, stop}) => {
    const path = join(work, `${name}.raw`);
    const size = async () => (await stat(path).catch(() => ({size: 0}))).size;
    const parec = spawn('sh', ['-c', `exec parec -d ${monitor} --format=s16le ` +
                               `--rate=44100 --channels=1 --latency-msec=50 > "${path}"`]);
    try {
      await until('the recorder', async () => (await size()) > 4410 * 2);
      await page.click('#PlayBtn');
      assert.equal(await text(page, 'PlayBtn'), 'Stop');
      const soundAt = await until('the tone at the sink', async () => {
        const raw = await readFile(path);
        for (let i = 0; i + 1 < raw.length; i += 2) if (raw.readInt16LE(i) !== 0) return i;
        return null;
      }, 20);
      await until(`${seconds} s of tone`,
                  async () => (await size()) >= soundAt + seconds * bytesPerSecond, 60);
      await stop();
      assert.equal(await text(page, 'PlayBtn'), 'Start');
      const end = await size();
      await until('silence after', async () => (await size()) >= end + 0.7 * bytesPerSecond);
    } finally {
      parec.kill();
    }
    return path;
  };
  // The browser's stream on the server: the server's own count of its underruns tells a browser
  // that ran dry from sound lost after the stream.
  const logLine = async () => (await readFile(env('TEST_SERVER_LOG'), 'utf8')).split('\n').length;
  const underruns = async (mark) => {
    const u = await run(env('TEST_SERVER_UNDERRUNS'), [STREAM[ENGINE], String(mark)]);
    return Number(u.out.trim());
  };
  const expectTone = async (path, minSeconds, mark) => {
    const counted = await underruns(mark);
    const r = await run(check, ['recording', path, String(minSeconds)]);
    process.stdout.write(r.out);
    if (r.code === 0) return;
    if (ENGINE === 'chromium') {
      assert.fail(`${r.err.trim()}; the server counted ${counted} underruns of the browser's ` +
                  'stream');
    }
    // Firefox's and WebKit's own output (about 30 ms and 35 to 120 ms of buffer, whatever the
    // page asks) breaks on a busy machine, as their own oscillators do (bench/web/control):
    // silence until the browser catches up, sound skipped or repeated, and in WebKit a sink that
    // drops or pads a late buffer itself, unseen by the server. There the tone is followed
    // across its breaks: every stretch between them must be the exact tone. Chromium, which
    // runs the same page code, must hold. Each of Firefox's silences must be an underrun the
    // server counted.
    const followed = await followTone(await readFile(path), path);
    console.log(`followed across ${followed.breaks.length} breaks (${followed.silences} with ` +
                `silence; ${counted} underruns counted): ${followed.breaks.map((at) =>
                  `${(at / 44100).toFixed(3)} s`).join(', ')}`);
    assert.ok(followed.span >= minSeconds * 44100, `the sound lasted ${followed.span / 44100} s`);
    assert.ok(followed.unplaced <= 0.05 * followed.span,
              `${followed.unplaced} of ${followed.span} samples are not the tone`);
    if (ENGINE === 'firefox') {
      assert.ok(followed.silences <= counted,
                `${followed.silences} silences, ${counted} underruns counted`);
    }
  };
  return {record, expectTone, logLine};
}

const cases = {
  async layout({browser, url, server}) {
    const {page, errors} = await openPage(browser, url);
    for (const {name, rect} of await desktopRectangles()) {
      assert.deepEqual(await placeOf(page, name), rect, name);
    }
    assert.equal(await page.title(), '音の合成');
    assert.deepEqual(await page.$eval('#SynthSound', (e) => [e.offsetWidth, e.offsetHeight]),
                     [384, 365]);
    // Texts at the start: headings, levels ("50" under the base's slider), readout, buttons.
    const texts = {
      Label45: '0.5倍', Label35: '1.5倍', Label21: '基本', Label22: '2倍', Label28: '8倍',
      Label05: '0', Label15: '0', Label1: '50', Label2: '0', Label8: '0',
      Label19: '基本振動数', Label0: '256 Hz', Label9: '合成音',
      PlayBtn: 'Start', SaveBtn: '音を保存', CloseBtn: '閉じる(X)',
    };
    for (const [id, t] of Object.entries(texts)) assert.equal(await text(page, id), t, id);
    // The window font first, with its stand-ins; Arial where the desktop has it, in black.
    const font = (id) => page.$eval(`#${id}`, (e) => {
      const s = getComputedStyle(e);
      return [s.fontFamily.split(',')[0].replace(/"/g, '').trim(), s.fontSize, s.color];
    });
    assert.deepEqual((await font('Label21')).slice(0, 2), ['ＭＳ Ｐゴシック', '12px']);
    assert.deepEqual(await font('Label05'), ['Arial', '12px', 'rgb(0, 0, 0)']);
    assert.deepEqual(await font('Label2'), ['ＭＳ Ｐゴシック', '12px', 'rgb(0, 0, 0)']);
    // Tab order from the start of the page.
    const order = [];
    for (let i = 0; i < TAB_ORDER.length; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    assert.deepEqual(order, TAB_ORDER);

    await screenshotMatches(page, 1);
    assert.deepEqual(await errors(), []);
    // At two device pixels per CSS pixel (a browser of its own, the ratio fixed at its start).
    const second = await launch({scale: 2, inject: server.inject});
    try {
      const {page: sharp, errors: sharpErrors} = await openPage(second.browser, url);
      await screenshotMatches(sharp, 2);
      assert.deepEqual(await sharpErrors(), []);
    } finally {
      await second.close();
    }
  },

  async keys({browser, url}) {
    const {page, errors} = await openPage(browser, url);
    // Key, then the level (vertical) and the frequency (horizontal) it leads to, from the
    // previous row. Up and left lower the position, as do Page Up and Home.
    const levelSteps = [
      ['ArrowUp', 1], ['ArrowUp', 2], ['PageUp', 7], ['ArrowDown', 6], ['PageDown', 1],
      ['PageDown', 0], ['ArrowDown', 0], ['ArrowRight', 0], ['ArrowLeft', 1], ['Home', 100],
      ['ArrowUp', 100], ['PageDown', 95], ['End', 0],
    ];
    await page.focus('#TrackBar3');
    for (const [key, level] of levelSteps) {
      await page.keyboard.press(key);
      assert.equal(await text(page, 'Label3'), String(level), `${key} → ${level}`);
      assert.equal(await attr(page, 'TrackBar3', 'aria-valuenow'), String(level));
    }
    const freqSteps = [
      ['ArrowRight', 257], ['ArrowDown', 258], ['PageDown', 278], ['ArrowUp', 277],
      ['PageUp', 257], ['PageUp', 256], ['ArrowLeft', 256], ['End', 1280], ['PageDown', 1280],
      ['PageUp', 1260], ['Home', 256],
    ];
    await page.focus('#BaseFreqBar');
    for (const [key, hz] of freqSteps) {
      await page.keyboard.press(key);
      assert.equal(await text(page, 'Label0'), `${hz} Hz`, `${key} → ${hz}`);
      assert.equal(await attr(page, 'BaseFreqBar', 'aria-valuetext'), `${hz} Hz`);
    }
    // The trace follows the table: at 1280 Hz (34 entries) the worked rows of that tone, with the
    // level of 3 times back at 0.
    await page.focus('#TrackBar3');
    await page.keyboard.press('End');
    await page.focus('#BaseFreqBar');
    await page.keyboard.press('End');
    const shot = await decodePng(Buffer.from(await page.screenshot({type: 'png'})));
    const rows1280 = [[8, 40], [9, 40], [25, 120], [26, 120], [33, 87], [0, 80], [17, 80],
                      [34, 80], [42, 40], [255, 80]];
    for (const [x, y] of rows1280) {
      assert.deepEqual(shot.pixel(8 + 5 + x, 5 + 5 + y), WHITE, `1280 Hz: column ${x} at ${y}`);
    }
    await page.keyboard.press('Home');
    // The mouse: the thumb dragged to the top is 100, to the bottom 0; a click in the channel
    // below the thumb is one page down.
    const thumb = await absolute(page, 'TrackBar8 .thumb');
    const [sl, st, sw, sh] = await absolute(page, 'TrackBar8');
    await page.mouse.move(thumb[0] + thumb[2] / 2, thumb[1] + thumb[3] / 2);
    await page.mouse.down();
    await page.mouse.move(sl + sw / 2, st - 40, {steps: 8});
    await page.mouse.up();
    assert.equal(await text(page, 'Label8'), '100');
    const top = await absolute(page, 'TrackBar8 .thumb');
    await page.mouse.move(top[0] + top[2] / 2, top[1] + top[3] / 2);
    await page.mouse.down();
    await page.mouse.move(sl + sw / 2, st + sh + 40, {steps: 8});
    await page.mouse.up();
    assert.equal(await text(page, 'Label8'), '0');
    await page.focus('#TrackBar8');
    await page.keyboard.press('Home');
    await page.mouse.click(sl + sw / 2, st + sh - 6);
    assert.equal(await text(page, 'Label8'), '95');
    // The middle button sets the thumb where it is clicked: at the bottom end, level 0.
    await page.mouse.click(sl + sw / 2, st + sh - 6, {button: 'middle'});
    assert.equal(await text(page, 'Label8'), '0');
    // Nothing of this set a timer or asked for animation frames: the page runs only on events.
    assert.deepEqual(await timerCalls(page), []);
    assert.deepEqual(await errors(), []);
  },

  async save({browser, url, downloads}) {
    const wavref = env('WAVREF');
    const work = await mkdtemp(join(tmpdir(), 'synthsound-web-save-'));
    try {
      const today = () => {
        const d = new Date();
        const pad = (n) => String(n).padStart(2, '0');
        return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
      };
      const expected = async (freq, blocks, levels) => {
        const out = join(work, `expected-${freq}-${blocks}.wav`);
        const r = await run(wavref, [out, String(freq), today(), String(blocks), ...levels]);
        assert.equal(r.code, 0, r.err);
        return readFile(out);
      };

      // Where the browser has no save-file picker: a download.
      {
        const page = await newPage(browser);
        await page.evaluateOnNewDocument(() => { delete window.showSaveFilePicker; });
        await page.goto(url);
        await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
        // 3 times at 80 and 296 Hz, by keys.
        await page.focus('#TrackBar3');
        await page.keyboard.press('Home');
        for (let i = 0; i < 4; ++i) await page.keyboard.press('PageDown');
        await page.focus('#BaseFreqBar');
        await page.keyboard.press('PageDown');
        await page.keyboard.press('PageDown');
        assert.equal(await text(page, 'Label0'), '296 Hz');
        await page.click('#SaveBtn');
        const file = await until('the download', async () => {
          const names = (await readdir(downloads)).filter((n) => n.endsWith('.wav'));
          if (names.length !== 1) return null;
          const s = await stat(join(downloads, names[0]));
          return s.size === 34514 ? join(downloads, names[0]) : null;
        });
        assert.equal(file, join(downloads, '合成音.wav'));
        assert.ok((await readFile(file)).equals(await expected(296, 0, ['1=50', '3=80'])),
                  'the downloaded file is the desktop program\'s');
        await page.close();
      }

      // Through the picker (a stand-in that records what the page asks and writes): cancel
      // first, which renders nothing, then a save, then another from the moved-on phase.
      {
        const page = await newPage(browser);
        await page.evaluateOnNewDocument(() => {
          window.pickerCalls = [];
          window.written = [];
          window.showSaveFilePicker = async (options) => {
            window.pickerCalls.push(JSON.parse(JSON.stringify(options)));
            if (window.pickerCalls.length === 1) throw new DOMException('cancelled', 'AbortError');
            if (window.pickerCalls.length === 4) {
              // A file that cannot be written: the program's warning names it and says why.
              return {name: 'tone %2.wav', createWritable: async () => {
                throw new DOMException('the disk is full', 'QuotaExceededError');
              }};
            }
            return {
              name: 'tone.wav',
              createWritable: async () => {
                const parts = [];
                return {
                  write: async (b) => { parts.push(...new Uint8Array(b)); },
                  close: async () => { window.written.push(parts); },
                };
              },
            };
          };
        });
        await page.goto(url);
        await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
        await page.focus('#BaseFreqBar');
        await page.keyboard.press('End');  // 1280 Hz: each block moves the phase on by 30
        for (let n = 1; n <= 3; ++n) {
          await page.click('#SaveBtn');
          await until(`picker call ${n}`, () => page.evaluate((k) =>
              window.pickerCalls.length >= k && window.written.length >= k - 1, n));
        }
        const calls = await page.evaluate(() => window.pickerCalls);
        assert.deepEqual(calls[0], {types: [{description: 'wavfiles (*.wav)',
                                             accept: {'audio/wav': ['.wav']}}],
                                    excludeAcceptAllOption: true});
        const written = await page.evaluate(() => window.written);
        assert.equal(written.length, 2);
        assert.ok(Buffer.from(written[0]).equals(await expected(1280, 0, ['1=50'])),
                  'after a cancel the first file starts at the phase nothing moved');
        assert.ok(Buffer.from(written[1]).equals(await expected(1280, 1, ['1=50'])),
                  'the second file continues the tone');
        await page.click('#SaveBtn');
        await until('the warning', () => page.$eval('#Warning', (d) => d.open));
        assert.equal(await text(page, 'WarningTitle'), '警告');
        assert.equal(await text(page, 'WarningText'),
                     '音のファイルを保存できませんでした。\ntone %2.wav\nthe disk is full');
        await page.close();
      }
    } finally {
      await rm(work, {recursive: true, force: true});
    }
  },

  async accessibility({browser, url}) {
    const {page, errors} = await openPage(browser, url);
    const require = createRequire(import.meta.url);
    await page.addScriptTag({path: require.resolve('axe-core/axe.min.js')});
    const result = await page.evaluate(() => window.axe.run(document));
    assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target)}`), []);
    assert.ok(result.passes.length > 10);

    // Each control's role and name, from the engine's accessibility tree (WebKit: as its driver
    // computes them for an element; the others: the element the tree has under that role and name).
    const controls = [
      ['TrackBar05', '0.5倍'], ['TrackBar15', '1.5倍'], ['TrackBar1', '基本'], ['TrackBar2', '2倍'],
      ['TrackBar3', '3倍'], ['TrackBar4', '4倍'], ['TrackBar5', '5倍'], ['TrackBar6', '6倍'],
      ['TrackBar7', '7倍'], ['TrackBar8', '8倍'], ['BaseFreqBar', '基本振動数'],
    ].map(([id, name]) => [id, 'slider', name]).concat([
      ['PlayBtn', 'button', 'Start'], ['SaveBtn', 'button', '音を保存'],
      ['CloseBtn', 'button', '閉じる(X)'], ['PaintBox1', 'image', '波形'],
    ]);
    for (const [id, role, name] of controls) {
      if (ENGINE === 'webkit') {
        assert.deepEqual(await page.computed(`#${id}`), {role, name}, id);
      } else {
        const found = await page.$(`::-p-aria([name="${name}"][role="${role}"])`);
        assert.equal(await found?.evaluate((e) => e.id), id, `${role} named ${name}`);
      }
    }
    // What the tree says of them beyond that, from the attributes it reads.
    for (const [id, role] of controls.filter(([, role]) => role === 'slider')) {
      const base = id === 'BaseFreqBar';
      assert.deepEqual(await page.$eval(`#${id}`, (e) => [
        'aria-valuenow', 'aria-valuemin', 'aria-valuemax', 'aria-orientation',
      ].map((a) => e.getAttribute(a))), base ? ['256', '256', '1280', 'horizontal']
        : [id === 'TrackBar1' ? '50' : '0', '0', '100', 'vertical'], `${role} ${id}`);
    }

    // Chromium's whole tree: the names, values and descriptions a screen reader gets.
    if (ENGINE === 'chromium') {
      const tree = await page.accessibility.snapshot({interestingOnly: true});
      const nodes = [];
      const walk = (n) => { nodes.push(n); (n.children ?? []).forEach(walk); };
      walk(tree);
      const find = (role, name) => nodes.find((n) => n.role === role && n.name === name);
      const headings = controls.filter(([id, role]) => role === 'slider' && id !== 'BaseFreqBar')
          .map(([, , name]) => name);
      for (const h of headings) {
        const slider = find('slider', h);
        assert.ok(slider, `slider named ${h}`);
        assert.equal(slider.value, h === '基本' ? 50 : 0, h);
        assert.deepEqual([slider.valuemin, slider.valuemax], [0, 100], h);
        assert.equal(slider.description, 'レベル 0〜100');
        assert.equal(slider.orientation, 'vertical');
      }
      const base = find('slider', '基本振動数');
      assert.ok(base);
      assert.equal(base.value, 256);
      assert.deepEqual([base.valuemin, base.valuemax], [256, 1280]);
      for (const name of ['Start', '音を保存', '閉じる(X)']) assert.ok(find('button', name), name);
      const image = find('image', '波形');
      assert.ok(image, 'the trace is an image');
      assert.equal(image.description, '合成音の一周期の波形');
    }
    assert.equal(await attr(page, 'BaseFreqBar', 'aria-valuetext'), '256 Hz');
    assert.equal(await attr(page, 'CloseBtn', 'aria-keyshortcuts'), 'Alt+X');
    assert.deepEqual(await errors(), []);
  },

  async failure({browser, url}) {
    // A browser that cannot open its audio: the program's own warning, and Start again.
    const page = await newPage(browser);
    await page.evaluateOnNewDocument(() => {
      window.AudioContext = class { constructor() { throw new Error('no audio device'); } };
    });
    await page.goto(url);
    await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
    await page.click('#PlayBtn');
    await until('the warning', () => page.$eval('#Warning', (d) => d.open));
    assert.equal(await text(page, 'WarningTitle'), '警告');
    assert.equal(await text(page, 'WarningText'), 'ウエーブフォームオーディオが開けません');
    assert.equal(await text(page, 'PlayBtn'), 'Start');
    await page.click('#WarningOk');
    await until('the warning closed', () => page.$eval('#Warning', (d) => !d.open));
  },

  async close({browser, url}) {
    // A tab that a script opened (on the user's click, as a link's would): the close button
    // closes it.
    const {page: opener} = await openPage(browser, url);
    await opener.evaluate((u) => {
      document.getElementById('Label9').addEventListener('click', () => window.open(u, 'synth'),
                                                         {once: true});
    }, url);
    if (ENGINE === 'webkit') {
      // WebKit's driver has windows, not tabs: the one session goes to the new window and back.
      const own = await opener.window();
      await opener.click('#Label9');
      const other = await until('the tab', async () =>
        (await opener.windows()).find((handle) => handle !== own));
      await opener.switchTo(other);
      await opener.waitForSelector('html[data-ready="true"]', {timeout: 60000});
      await opener.click('#CloseBtn');
      await until('the tab closed', async () => (await opener.windows()).length === 1);
      await opener.switchTo(own);
    } else {
      // The tab, not another target (the service worker's).
      const opened = browser.waitForTarget(
          (t) => t.type() === 'page' && t !== opener.target(), {timeout: 60000});
      await opener.click('#Label9');
      const page = await (await opened).page();
      await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
      const closed = new Promise((resolve) => page.once('close', resolve));
      // The tab may close before the browser has answered every event of the click.
      await page.click('#CloseBtn').catch((error) => {
        if (!(error instanceof TargetCloseError)) throw error;
      });
      await Promise.race([closed, until('the tab closed', () => page.isClosed(), 30)]);
      assert.ok(page.isClosed());
    }
    // A tab the user opened stays (browsers refuse), and its page goes on working.
    await opener.click('#CloseBtn');
    assert.equal(await text(opener, 'PlayBtn'), 'Start');
    if (ENGINE !== 'webkit') assert.equal(opener.isClosed(), false);
    else assert.equal((await opener.windows()).length, 1);
  },

  async playback({browser, url}) {
    const work = await mkdtemp(join(tmpdir(), 'synthsound-web-rec-'));
    const {page, errors} = await openPage(browser, url);
    try {
      const {record, expectTone, logLine} = sink(page, work);
      // Start, several seconds of the exact tone without a seam, Stop, then silence.
      let mark = await logLine();
      await expectTone(await record('start-stop', {
        seconds: 4, stop: () => page.click('#PlayBtn'),
      }), 3.5, mark);
      // A slider movement stops it, also one that leaves the level (at 0 already) unchanged.
      mark = await logLine();
      await expectTone(await record('slider', {
        seconds: 1, stop: async () => {
          await page.focus('#TrackBar3');
          await page.keyboard.press('ArrowDown');
        },
      }), 0.9, mark);
      assert.equal(await text(page, 'Label3'), '0');
      // Save stops it before anything else (a picker stand-in that is cancelled).
      await page.evaluate(() => {
        window.showSaveFilePicker = async () => { throw new DOMException('no', 'AbortError'); };
      });
      mark = await logLine();
      await expectTone(await record('save', {seconds: 1, stop: () => page.click('#SaveBtn')}),
                       0.9, mark);
      // Alt+X, the close button's key: the tone stops (the tab stays, as browsers keep a tab
      // that a script did not open).
      mark = await logLine();
      await expectTone(await record('close', {
        seconds: 1, stop: async () => {
          await page.keyboard.down('Alt');
          await page.keyboard.press('x');
          await page.keyboard.up('Alt');
        },
      }), 0.9, mark);
      // Playing and stopping ran on events and messages, and on the core's look every 200 ms
      // that the device still gives blocks back (PlaybackEngine::CheckProgress): one interval a
      // playback, which its stop cleared. No other timer, no animation frame.
      assert.deepEqual(await timerCalls(page), ['setInterval', 'setInterval', 'setInterval',
                                                'setInterval']);
      assert.equal(await liveIntervals(page), 0);
      assert.deepEqual(await errors(), []);
    } finally {
      await rm(work, {recursive: true, force: true});
    }
  },

  // A finger on a phone and a tablet: the nearest thumb or button within 22 pixels on screen
  // takes a touch; the trace has a column for every device pixel on screen, unbroken.
  async touch({url}) {
    for (const [name, scale, width, height] of [['phone', 3, 360, 740],
                                                ['tablet', 2, 768, 1024]]) {
      const device = await launch({scale});
      try {
        const page = (await device.browser.pages())[0];
        const errors = [];
        page.on('pageerror', (e) => errors.push(String(e)));
        await page.emulate({
          viewport: {width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true},
          userAgent: 'Mozilla/5.0 (Linux; Android 14; Mobile) AppleWebKit/537.36 (KHTML, like ' +
                     'Gecko) Chrome/156.0 Mobile Safari/537.36',
        });
        await page.goto(url);
        await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
        // The window fitted to the screen's width: CSS pixels times zoom are pixels on screen.
        const zoom = await page.evaluate(() => window.visualViewport.scale);
        assert.ok(Math.abs(zoom - width / 384) < 1e-6, `${name}: the window fits (${zoom})`);
        await traceUnbroken(page, scale, zoom, name);

        // Touches, in CSS pixels of the window; `off` in pixels on screen.
        const rect = (selector) => page.$eval(selector, (e) => {
          const r = e.getBoundingClientRect();
          return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
        });
        const screen = (px) => px / zoom;
        const touchDrag = async (x, y, dy) => {
          await page.touchscreen.touchStart(x, y);
          for (let i = 1; i <= 4; ++i) await page.touchscreen.touchMove(x, y + (dy * i) / 4);
          await page.touchscreen.touchEnd();
        };
        // 15 pixels on screen under the thumb of 3倍 (at level 0, the slider's bottom): a drag of
        // 18 CSS pixels up moves it as the finger goes, not by a page step of 5.
        const thumb3 = await rect('#TrackBar3 .thumb');
        await touchDrag((thumb3.left + thumb3.right) / 2, thumb3.bottom + screen(15), -18);
        const level3 = Number(await text(page, 'Label3'));
        assert.ok(level3 > 5 && level3 < 100, `${name}: a drag near the thumb (level ${level3})`);
        // A tap in the channel 30 pixels on screen over the thumb of 5倍 still pages: 0 to 5.
        const bar5 = await rect('#TrackBar5');
        const thumb5 = await rect('#TrackBar5 .thumb');
        await page.touchscreen.tap((bar5.left + bar5.right) / 2, thumb5.top - screen(30));
        assert.equal(await text(page, 'Label5'), '5', `${name}: a tap in the channel pages`);
        // 20 pixels on screen beside Start: it starts, and a tap on it stops.
        const play = await rect('#PlayBtn');
        await page.touchscreen.tap(play.left - screen(20), (play.top + play.bottom) / 2);
        await until('the tone started by a near tap', async () =>
          (await text(page, 'PlayBtn')) === 'Stop');
        await page.touchscreen.tap((play.left + play.right) / 2, (play.top + play.bottom) / 2);
        await until('the tone stopped', async () => (await text(page, 'PlayBtn')) === 'Start');
        // 20 pixels on screen under 音を保存, outside the window: the save begins.
        await page.evaluate(() => {
          window.saveAsked = 0;
          window.showSaveFilePicker = async () => {
            ++window.saveAsked;
            throw new DOMException('no', 'AbortError');
          };
        });
        const save = await rect('#SaveBtn');
        await page.touchscreen.tap((save.left + save.right) / 2, save.bottom + screen(20));
        await until('the save asked for a file', () => page.evaluate(() => window.saveAsked));
        // 30 pixels on screen away from it, nothing.
        await page.touchscreen.tap((save.left + save.right) / 2, save.bottom + screen(30));
        assert.equal(await page.evaluate(() => window.saveAsked), 1, `${name}: a far tap`);
        assert.deepEqual(errors, []);
      } finally {
        await device.close();
      }
    }
  },

  // Installable, and after one visit it loads and plays without the server; a new build's worker
  // takes over once no tab runs the old one, and its cache replaces the old.
  async offline({browser, url, server}) {
    const work = await mkdtemp(join(tmpdir(), 'synthsound-web-offline-'));
    try {
      let {page, errors} = await openPage(browser, url);
      const version = () => page.evaluate(async () => (await caches.keys()).sort());
      await until('the service worker active', () => page.evaluate(async () =>
        (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated'));
      const first = await version();
      assert.equal(first.length, 1, `one cache of the site: ${first}`);
      const cdp = await page.createCDPSession();
      const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'Chromium finds it installable');
      const manifest = await page.evaluate(async () =>
        (await fetch(document.querySelector('link[rel=manifest]').href)).json());
      assert.equal(manifest.name, '音の合成');
      assert.equal(manifest.display, 'standalone');
      for (const icon of manifest.icons) {
        const png = await decodePng(await readFile(join(env('WEB_SITE'), icon.src)));
        assert.equal(`${png.width}x${png.height}`, icon.sizes);
        // The program's picture: the teal field inside its white frame.
        assert.deepEqual(png.pixel(png.width >> 1, png.height >> 3), TEAL, icon.src);
      }

      // The server gone: the page loads from the cache, works and plays the exact tone.
      await server.stop();
      const requests = server.stats.requests;
      await page.reload();
      await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
      assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
      const {record, expectTone, logLine} = sink(page, work);
      const mark = await logLine();
      await expectTone(await record('offline', {seconds: 1, stop: () => page.click('#PlayBtn')}),
                       0.9, mark);
      assert.equal(server.stats.requests, requests);
      assert.deepEqual(await errors(), []);

      // A new build (one file changed, the worker stamped anew) at the same address.
      const next = join(work, 'site');
      await cp(env('WEB_SITE'), next, {recursive: true});
      await writeFile(join(next, 'index.html'),
                      `${await readFile(join(next, 'index.html'), 'utf8')}<!-- next -->\n`);
      const stamp = await run('cmake', [`-DCMAKE_INSTALL_PREFIX=${next}`, '-P',
                                        join(env('SYNTH_SOURCE_DIR'), 'web/stampworker.cmake')]);
      assert.equal(stamp.code, 0, stamp.err);
      await server.start(next);
      // The tab that runs the old build keeps it, whole, through a reload ...
      await page.reload();
      await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
      await until('the new build\'s worker installed', async () =>
        (await version()).length === 2);
      assert.equal((await page.content()).includes('<!-- next -->'), false);
      // ... and once no tab runs it, the next visit is the new build, and only its cache is kept.
      // (A blank tab watches the workers, so that the visit waits for the new one's turn.)
      const watcher = await browser.newPage();
      const workers = await watcher.createCDPSession();
      const states = new Map();
      workers.on('ServiceWorker.workerVersionUpdated', ({versions}) => {
        for (const v of versions) states.set(v.versionId, v.status);
      });
      await workers.send('ServiceWorker.enable');
      await page.close();
      await until('the new build\'s worker active and the old one gone', () => {
        const all = [...states.values()];
        return all.includes('activated') && all.includes('redundant');
      });
      await workers.detach();
      ({page, errors} = await openPage(browser, url));
      await until('the old cache deleted', async () => (await version()).length === 1);
      const [now] = await version();
      assert.notEqual(now, first[0]);
      assert.equal((await page.content()).includes('<!-- next -->'), true);
      assert.deepEqual(await errors(), []);
    } finally {
      await rm(work, {recursive: true, force: true});
    }
  },
};

const name = process.argv[2];
if (!cases[name]) {
  console.error(`usage: page_test.mjs ${Object.keys(cases).join('|')}`);
  process.exit(2);
}
if (ENGINE !== 'chromium' && ['touch', 'offline'].includes(name)) {
  console.error(`${name}: Chromium's alone (its touch emulation and its installability check)`);
  process.exit(2);
}
const server = await serve(env('WEB_SITE'));
const {browser, close, downloads} = await launch({inject: server.inject});
try {
  await cases[name]({browser, url: server.url, server, downloads});
  console.log(`${name}: passed`);
} finally {
  await close();
  await server.close();
}
