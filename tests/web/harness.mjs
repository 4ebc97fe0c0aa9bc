// What the page tests share: a static server for the built site; the browser engine of
// WEB_ENGINE (chromium, the default, and firefox driven by puppeteer over the DevTools protocol
// and WebDriver BiDi; webkit by WebKitWebDriver, webdriver.mjs), all Debian's; and waiting on
// conditions with generous upper bounds.
import {spawn} from 'node:child_process';
import {mkdir, mkdtemp, readFile, rm} from 'node:fs/promises';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';
import puppeteer from 'puppeteer-core';

import {launchWebKit} from './webdriver.mjs';

export const ENGINE = process.env.WEB_ENGINE ?? 'chromium';
const ENGINES = ['chromium', 'firefox', 'webkit'];
if (!ENGINES.includes(ENGINE)) throw new Error(`WEB_ENGINE: one of ${ENGINES.join(', ')}`);

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// Serves dir on 127.0.0.1 at a free port; counts the requests and the bytes sent. stop() takes
// the server off the network (as a lost connection would), start() brings it back at the same
// address, serving `from` if given (another build of the site). inject(script) gives a token: a
// page asked for with ?inject=TOKEN gets the script before its own (for a driver that cannot run
// one there itself).
export async function serve(dir) {
  const stats = {requests: 0, bytes: 0};
  let root = dir;
  const scripts = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    const path = normalize(decodeURIComponent(url.pathname));
    const file = join(root, path.endsWith('/') ? `${path}index.html` : path);
    try {
      let body = await readFile(file);
      const script = scripts[Number(url.searchParams.get('inject'))];
      if (script !== undefined && extname(file) === '.html') {
        // (A function, so that no "$&" in the script is read as a pattern.)
        body = Buffer.from(body.toString().replace('<head>',
                                                   () => `<head>\n<script>${script}</script>`));
      }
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
  const inject = (script) => String(scripts.push(script) - 1);
  return {url: `http://127.0.0.1:${port}/`, stats, stop, start, close: stop, inject};
}

// The engine's browser on the X display, playing through the PulseAudio server of the
// environment, its viewport the window's size at `scale` device pixels per CSS pixel; its
// downloads go to the folder `downloads`. `inject` is the server's (serve()), for WebKit.
export async function launch({scale = 1, inject, engine = ENGINE} = {}) {
  const [width, height] = [384, 365];
  const profile = await mkdtemp(join(tmpdir(), `synthsound-${engine}-`));
  const downloads = join(profile, 'downloads');
  await mkdir(downloads);
  let browser, stop;
  if (engine === 'webkit') {
    if (!inject) throw new Error('WebKit needs the server\'s inject');
    ({browser, close: stop} = await launchWebKit({scale, width, height, inject, profile,
                                                   downloads}));
  } else {
    browser = await puppeteer.launch({
      browser: engine === 'firefox' ? 'firefox' : 'chrome',
      executablePath: engine === 'firefox' ? process.env.FIREFOX ?? '/usr/bin/firefox-esr'
                                           : process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: false,
      userDataDir: join(profile, 'profile'),
      defaultViewport: {width, height, deviceScaleFactor: scale},
      ...(engine === 'firefox' ? {
        extraPrefsFirefox: {
          'layout.css.devPixelsPerPx': String(scale),
          'browser.download.dir': downloads,
          'browser.download.folderList': 2,
          'browser.download.useDownloadDir': true,
          'browser.download.always_ask_before_handling_new_types': false,
          'browser.download.alwaysOpenPanel': false,
        },
        args: ['--width=600', '--height=600'],
      } : {
        args: ['--no-sandbox', '--no-first-run', '--no-default-browser-check',
               '--disable-background-networking', '--disable-component-update',
               '--window-size=600,600', `--force-device-scale-factor=${scale}`],
      }),
    });
    if (engine === 'chromium') {
      const cdp = await browser.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    }
    stop = () => browser.close();
  }
  browser.viewport = {width, height, deviceScaleFactor: scale};
  const close = async () => {
    await stop();
    // (A browser's helper processes may still be writing their caches as they go.)
    await rm(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
  };
  return {browser, close, downloads};
}

// A new tab (WebKit: a browser of its own) at the window's size.
export async function newPage(browser) {
  const page = await browser.newPage();
  // Firefox's pages start at the browser window's size.
  if (ENGINE === 'firefox') await page.setViewport(browser.viewport);
  return page;
}

// Counts the page's own calls of timers and animation frames, keeps the intervals it has not
// cleared, and keeps its errors, from before its scripts run.
function watchPage() {
  window.timerCalls = [];
  window.liveIntervals = new Set();
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame',
                      'requestIdleCallback']) {
    const original = window[name];
    window[name] = function(...args) {
      const id = original.apply(this, args);
      // The page's own scripts' calls, not a driver's (WebKit's runs its scripts on timers).
      if (/\/[\w.-]+\.m?js:\d+/.test(new Error().stack ?? '')) {
        window.timerCalls.push(name);
        if (name === 'setInterval') window.liveIntervals.add(id);
      }
      return id;
    };
  }
  const clearInterval = window.clearInterval;
  window.clearInterval = function(id) {
    window.liveIntervals.delete(id);
    return clearInterval.call(this, id);
  };
  window.pageErrors = [];
  window.addEventListener('error', (e) => window.pageErrors.push(String(e.error ?? e.message)));
  window.addEventListener('unhandledrejection', (e) => window.pageErrors.push(String(e.reason)));
}

// The page at url, its scripts watched; errors() is what it threw, as the engine reports it
// (WebKit: as the page itself saw it).
export async function openPage(browser, url) {
  const first = (await browser.pages())[0];
  // (Firefox's first tab starts at the browser window's size; newPage sizes the others.)
  if (first && ENGINE === 'firefox') await first.setViewport(browser.viewport);
  const page = first ?? await newPage(browser);
  const thrown = [];
  if (ENGINE !== 'webkit') page.on('pageerror', (e) => thrown.push(String(e)));
  await page.evaluateOnNewDocument(watchPage);
  await page.goto(url);
  await page.waitForSelector('html[data-ready="true"]', {timeout: 60000});
  const errors = async () => ENGINE === 'webkit' ? page.evaluate(() => window.pageErrors) : thrown;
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

// The timers and animation frames the page has asked for so far, and how many of its intervals
// still run.
export const timerCalls = (page) => page.evaluate(() => window.timerCalls);
export const liveIntervals = (page) => page.evaluate(() => window.liveIntervals.size);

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
