// The web edition's figures in Debian's Chromium under Xvfb with a private PulseAudio null sink
// (bench/web/run-web-bench runs it under tests/support/with-pulse and with-xvfb), beside sox's
// play on the same sink in the same run, and the desktop program when DESKTOP_PROGRAM and XDRIVE
// name it and the test tree's xdrive.
//   node page_bench.mjs SITE [RUNS]
import {spawn} from 'node:child_process';
import {readFile, readdir} from 'node:fs/promises';
import {gzipSync} from 'node:zlib';
import {join} from 'node:path';

import {launch, openPage, serve, until} from '../../tests/web/harness.mjs';

const site = process.argv[2];
const runs = Number(process.argv[3] ?? 5);
const sink = process.env.TEST_SINK;
if (!site || !sink) {
  console.error('usage (under with-pulse and with-xvfb): page_bench.mjs SITE [RUNS]');
  process.exit(2);
}
const RATE = 44100;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const fmt = (v, d = 1) => v.toFixed(d);

// The sink's monitor, read as it comes: each sample's time is its chunk's arrival less the
// samples after it in the chunk.
class Monitor {
  constructor() {
    this.samples = [];  // [time ms, value] of the non-zero samples
    this.lastSampleTime = 0;
    this.proc = spawn('parec', ['-d', `${sink}.monitor`, '--format=s16le', `--rate=${RATE}`,
                                '--channels=1', '--latency-msec=10']);
    this.carry = Buffer.alloc(0);
    this.proc.stdout.on('data', (chunk) => {
      const now = performance.now();
      const data = Buffer.concat([this.carry, chunk]);
      const count = data.length >> 1;
      this.carry = data.subarray(count * 2);
      for (let i = 0; i < count; ++i) {
        const v = data.readInt16LE(2 * i);
        if (v !== 0) this.samples.push(now - ((count - 1 - i) * 1000) / RATE);
      }
      this.lastSampleTime = now;
    });
  }
  async ready() { await until('the recorder', () => this.lastSampleTime > 0); }
  // The first sound after t0, in ms after it.
  async soundAfter(t0) {
    const t = await until('sound', () => this.samples.find((s) => s > t0), 20);
    return t - t0;
  }
  // The last sound after t0 once 0.5 s of silence has followed, in ms after t0.
  async silenceAfter(t0) {
    await until('silence', () => {
      const last = this.samples.at(-1) ?? 0;
      return this.lastSampleTime - Math.max(last, t0) > 500;
    }, 20);
    const last = this.samples.at(-1) ?? t0;
    return Math.max(0, last - t0);
  }
  stop() { this.proc.kill(); }
}

const TICKS = 100;  // clock ticks per second of /proc/<pid>/stat
async function processTree(root) {
  const all = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // Chromium rewrites its command line as one string: split on blanks too.
      const cmd = (await readFile(`/proc/${name}/cmdline`, 'utf8')).split(/[\0 ]/);
      all.set(Number(name), {ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / TICKS,
                             type: cmd.find((a) => a.startsWith('--type='))?.slice(7) ?? 'browser',
                             sub: cmd.find((a) => a.startsWith('--utility-sub-type='))?.slice(19)});
    } catch { /* gone */ }
  }
  const tree = new Map();
  const add = (pid) => {
    const p = all.get(pid);
    if (!p || tree.has(pid)) return;
    tree.set(pid, p);
    for (const [child, c] of all) if (c.ppid === pid) add(child);
  };
  add(root);
  return tree;
}
// Processor seconds per second of the processes under root over `seconds`, by kind.
async function cpuOver(root, seconds) {
  const before = await processTree(root);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const after = await processTree(root);
  const elapsed = (performance.now() - t0) / 1000;
  const by = {all: 0, renderer: 0, audio: 0};
  for (const [pid, p] of after) {
    const used = p.cpu - (before.get(pid)?.cpu ?? 0);
    by.all += used;
    if (p.type === 'renderer') by.renderer += used;
    if (p.sub?.includes('audio')) by.audio += used;
  }
  for (const k of Object.keys(by)) by[k] /= elapsed;
  return by;
}

async function pidCpu(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(f[11]) + Number(f[12])) / TICKS;
}

const server = await serve(site);
const report = [];
try {
  // Sizes: what the page loads, as served and as a server compressing with gzip would send it.
  const files = (await readdir(site)).sort();
  let raw = 0, gz = 0;
  for (const f of files) {
    const body = await readFile(join(site, f));
    raw += body.length;
    gz += gzipSync(body, {level: 9}).length;
    if (/\.(wasm|js)$/.test(f) && f.startsWith('core')) {
      report.push([`${f}`, `${fmt(body.length / 1000)} kB`, `${fmt(gzipSync(body).length / 1000)} kB gzip`]);
    }
  }
  report.push(['whole site', `${fmt(raw / 1000)} kB in ${files.length} files`, `${fmt(gz / 1000)} kB gzip`]);

  const monitor = new Monitor();
  await monitor.ready();
  const {browser, close} = await launch();
  try {
    const root = browser.process().pid;
    // First load → interactive, each on a fresh page with the cache off.
    const loads = [];
    let transferred = 0;
    for (let r = 0; r < runs; ++r) {
      const page = await browser.newPage();
      await page.setCacheEnabled(false);
      const before = server.stats.bytes;
      await page.goto(server.url);
      await page.waitForSelector('html[data-ready="true"]');
      loads.push(await page.evaluate(() => performance.getEntriesByName('interactive')[0].startTime));
      transferred = server.stats.bytes - before;
      await page.close();
    }
    report.push(['first load → interactive (local server, cache off)', `${fmt(median(loads))} ms median`,
                 `max ${fmt(Math.max(...loads))} ms; ${fmt(transferred / 1000)} kB transferred`]);

    const {page} = await openPage(browser, server.url);
    await sleep(2000);
    const idle = await cpuOver(root, 10);
    report.push(['idle processor use, 2 s after load', `renderer ${fmt(idle.renderer, 4)} s/s`,
                 `audio ${fmt(idle.audio, 4)} s/s; all browser processes ${fmt(idle.all, 4)} s/s`]);

    // Start and Stop by clicks, at the sink; the first Start sets up the audio.
    const starts = [], stops = [];
    let playing = null;
    for (let r = 0; r < runs; ++r) {
      const t0 = performance.now();
      await page.click('#PlayBtn');
      starts.push(await monitor.soundAfter(t0));
      if (r === 0) {
        await sleep(1000);
        playing = await cpuOver(root, 10);
      } else {
        await sleep(500);
      }
      const t1 = performance.now();
      await page.click('#PlayBtn');
      stops.push(await monitor.silenceAfter(t1));
    }
    const idleAfter = await (async () => { await sleep(2000); return cpuOver(root, 10); })();
    report.push(['Start click → sound at the sink', `${fmt(median(starts.slice(1)))} ms median`,
                 `first Start ${fmt(starts[0])} ms`]);
    report.push(['Stop click → silence at the sink', `${fmt(median(stops))} ms median`, `max ${fmt(Math.max(...stops))} ms`]);
    report.push(['playing processor use, all browser processes', `${fmt(playing.all, 4)} s/s`,
                 `renderer ${fmt(playing.renderer, 4)}, audio ${fmt(playing.audio, 4)}`]);
    report.push(['idle processor use, 2 s after a Stop', `renderer ${fmt(idleAfter.renderer, 4)} s/s`,
                 `audio ${fmt(idleAfter.audio, 4)} s/s; all ${fmt(idleAfter.all, 4)} s/s`]);
    // The floor: the same browser, the page replaced by an empty one.
    await page.goto('about:blank');
    await sleep(2000);
    const blank = await cpuOver(root, 10);
    report.push(['idle processor use, empty page (floor)', `renderer ${fmt(blank.renderer, 4)} s/s`,
                 `all browser processes ${fmt(blank.all, 4)} s/s`]);
  } finally {
    await close();
  }

  // The desktop program, when given (DESKTOP_PROGRAM and XDRIVE, from the test tree): Start and
  // Stop clicked through XTEST at the window's play button, processor use while it plays.
  if (process.env.DESKTOP_PROGRAM && process.env.XDRIVE) {
    const xdrive = process.env.XDRIVE;
    const click = (x, y) => new Promise((resolve) => {
      spawn(xdrive, ['click', String(x), String(y)]).on('close', resolve);
    });
    const app = spawn(process.env.DESKTOP_PROGRAM, [], {stdio: 'ignore',
                      env: {...process.env, QT_QPA_PLATFORM: 'xcb'}});
    const where = await new Promise((resolve) => {
      let out = '';
      const w = spawn(xdrive, ['wait', '音の合成', '20']);
      w.stdout.on('data', (d) => { out += d; });
      w.on('close', () => resolve(out.trim().split(/\s+/).map(Number)));
    });
    const play = [where[0] + 280 + 8 + 37, where[1] + 5 + 128 + 12];
    const starts = [], stops = [];
    let cpu = 0;
    for (let r = 0; r < runs; ++r) {
      const t0 = performance.now();
      await click(...play);
      starts.push(await monitor.soundAfter(t0));
      if (r === 0) {
        await sleep(1000);
        const c0 = await pidCpu(app.pid);
        await sleep(10000);
        cpu = (await pidCpu(app.pid) - c0) / 10;
      } else {
        await sleep(500);
      }
      const t1 = performance.now();
      await click(...play);
      stops.push(await monitor.silenceAfter(t1));
    }
    app.kill('SIGTERM');
    report.push(['desktop: Start click → sound at the sink', `${fmt(median(starts.slice(1)))} ms median`,
                 `first Start ${fmt(starts[0])} ms (clicks by a spawned xdrive)`]);
    report.push(['desktop: Stop click → silence at the sink', `${fmt(median(stops))} ms median`, '']);
    report.push(['desktop: processor use while playing', `${fmt(cpu, 4)} s/s`, '']);
  }

  // sox's play on the same sink: spawn → sound, SIGTERM → silence, processor use.
  const playStarts = [], playStops = [];
  let playCpu = 0;
  for (let r = 0; r < runs; ++r) {
    const t0 = performance.now();
    const play = spawn('play', ['-q', '-n', '-c1', '-r44100', '-b16', 'synth', '30', 'sine', '300',
                                'vol', '0.5'], {env: {...process.env, AUDIODRIVER: 'pulseaudio'}});
    playStarts.push(await monitor.soundAfter(t0));
    if (r === 0) {
      await sleep(1000);
      const c0 = await pidCpu(play.pid);
      await sleep(10000);
      playCpu = (await pidCpu(play.pid) - c0) / 10;
    } else {
      await sleep(500);
    }
    const t1 = performance.now();
    play.kill('SIGTERM');
    playStops.push(await monitor.silenceAfter(t1));
  }
  report.push(['play: spawn → sound at the sink', `${fmt(median(playStarts))} ms median`, '']);
  report.push(['play: SIGTERM → silence at the sink', `${fmt(median(playStops))} ms median`, '']);
  report.push(['play: processor use while playing', `${fmt(playCpu, 4)} s/s`, '']);
  monitor.stop();
} finally {
  await server.close();
}
for (const [what, value, more] of report) console.log(`${what.padEnd(52)} ${value.padEnd(26)} ${more}`);
