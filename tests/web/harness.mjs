// What the page tests share: a static server for the built site, Debian's Chromium driven over
// the DevTools protocol, and waiting on conditions with generous upper bounds.
import {spawn} from 'node:child_process';
import {readFile, mkdtemp, rm} from 'node:fs/promises';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// Serves dir on 127.0.0.1 at a free port; counts the requests and the bytes sent. stop() takes
// the server off the network (as a lost connection would), start() brings it back at the same
// address, serving `from` if given (another build of the site).
export async function serve(dir) {
  const stats = {requests: 0, bytes: 0};
  let root = dir;
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(root, path.endsWith('/') ? `${path}index.html` : path);
    try {
      const body = await readFile(file);
      stats.requests++;
      stats.bytes += body.length;
      res.writeHead(200, {'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream'});
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  const stop = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  const start = async (from = root) => {
    root = from;
    await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  };
  return {url: `http://127.0.0.1:${port}/`, stats, stop, start, close: stop};
}

// Chromium on the X display, playing through the PulseAudio server of the environment.
export async function launch({scale = 1} = {}) {
  const profile = await mkdtemp(join(tmpdir(), 'synthsound-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: false,
    userDataDir: profile,
    defaultViewport: {width: 384, height: 365, deviceScaleFactor: scale},
    args: ['--no-sandbox', '--no-first-run', '--no-default-browser-check',
           '--disable-background-networking', '--disable-component-update',
           '--window-size=600,600', `--force-device-scale-factor=${scale}`],
  });
  const close = async () => {
    await browser.close();
    await rm(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// Counts the page's own calls of timers and animation frames, from before its scripts run.
function countTimers() {
  window.timerCalls = [];
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame',
                      'requestIdleCallback']) {
    const original = window[name];
    window[name] = function(...args) {
      window.timerCalls.push(name);
      return original.apply(this, args);
    };
  }
}

export async function openPage(browser, url) {
  const page = (await browser.pages())[0] ?? await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.evaluateOnNewDocument(countTimers);
  await page.goto(url);
  await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
  return {page, errors};
}

// Waits for an asynchronous condition, polling; fails after `seconds`.
export async function until(what, condition, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export function run(command, args, options = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, {stdio: ['ignore', 'pipe', 'pipe'], ...options});
    let out = '', err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', reject);
    child.on('close', (code) => resolve({code, out, err}));
  });
}

// The timers and animation frames the page has asked for so far.
export const timerCalls = (page) => page.evaluate(() => window.timerCalls);

// Text of an element.
export const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
export const attr = (page, id, name) => page.$eval(`#${id}`, (e, n) => e.getAttribute(n), name);

// An 8-bit RGB or RGBA PNG, as Chromium's screenshots are: {width, height, pixel(x, y)}.
export async function decodePng(buffer) {
  const {inflateSync} = await import('node:zlib');
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unexpected PNG format');
      channels = {2: 3, 6: 4}[data[9]];
      if (!channels) throw new Error(`unexpected PNG colour type ${data[9]}`);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? out[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  const pixel = (x, y) => {
    const i = y * stride + x * channels;
    return [out[i], out[i + 1], out[i + 2]];
  };
  return {width, height, pixel};
}
