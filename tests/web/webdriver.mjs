// WebKitGTK for the page tests: Debian's WebKitWebDriver (a W3C WebDriver server, no BiDi)
// driving its MiniBrowser, behind the part of puppeteer's Page that the tests use, so that one
// test runs in every engine. The protocol is plain HTTP and JSON; a page is a session, a browser
// of its own with a fresh store (no service worker yet), so that a script meant to run before
// the page's own ones (served into the page by the harness's server) always reaches it.
import {spawn} from 'node:child_process';
import {mkdir, readFile, writeFile} from 'node:fs/promises';
import {join} from 'node:path';
import {createServer} from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
// WebDriver's codes for the keys the tests press (puppeteer's names).
const KEYS = {
  Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  Escape: '\uE00C', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
};
const BUTTONS = {left: 0, middle: 1, right: 2};

const freePort = () => new Promise((resolve, reject) => {
  const probe = createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const {port} = probe.address();
    probe.close(() => resolve(port));
  });
});

// A WebKitWebDriver of its own, its browsers at `scale` device pixels per CSS pixel (GDK's),
// with `profile` as their home and `downloads` as its download folder (WebKit saves a download
// there without asking).
export async function launchWebKit({scale = 1, width = 384, height = 365, inject, profile,
                                    downloads}) {
  await mkdir(join(profile, '.config'), {recursive: true});
  await writeFile(join(profile, '.config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const port = await freePort();
  const driver = spawn(process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver',
                       [`--port=${port}`], {
                         stdio: ['ignore', 'ignore', 'pipe'],
                         env: {...process.env, GDK_SCALE: String(scale), GDK_DPI_SCALE: '1',
                               HOME: profile, XDG_CONFIG_HOME: join(profile, '.config'),
                               XDG_CACHE_HOME: join(profile, '.cache'),
                               XDG_DATA_HOME: join(profile, '.local/share')},
                       });
  let log = '';
  driver.stderr.on('data', (d) => { log = (log + d).slice(-4000); });
  const base = `http://127.0.0.1:${port}`;
  const send = async (method, path, body) => {
    const response = await fetch(`${base}${path}`, {
      method, headers: {'Content-Type': 'application/json; charset=utf-8'},
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const {value} = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
    }
    return value;
  };
  // The driver answers once it listens.
  const end = Date.now() + 20000;
  for (;;) {
    try {
      if ((await send('GET', '/status')).ready !== undefined) break;
    } catch (error) {
      if (Date.now() > end) throw new Error(`WebKitWebDriver did not start: ${error}\n${log}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  const pages = [];
  const browser = {
    async newPage() {
      // The driver's own MiniBrowser, unless WEBKIT_BROWSER names another WebKitGTK browser.
      const options = process.env.WEBKIT_BROWSER ?
        {'webkitgtk:browserOptions': {binary: process.env.WEBKIT_BROWSER, args: ['--automation']}} :
        {};
      const session = await send('POST', '/session', {capabilities: {alwaysMatch: options}});
      const page = new WebDriverPage(send, session.sessionId, inject);
      await page.setViewport(width, height);
      pages.push(page);
      return page;
    },
    async pages() { return pages.filter((p) => !p.isClosed()); },
  };
  const exited = new Promise((resolve) => driver.once('exit', resolve));
  const close = async () => {
    for (const page of pages) await page.close().catch(() => {});
    driver.kill();
    await exited;
  };
  return {browser, close};
}

class WebDriverPage {
  constructor(send, id, inject) {
    this.send = (method, path, body) => send(method, `/session/${id}${path}`, body);
    this.inject = inject;       // the server's: a script served into the page before its own
    this.early = [];            // scripts to run before the page's own, on each load
    this.closed = false;
    this.at = [0, 0];           // the mouse, in CSS pixels of the viewport
    this.keyboard = {
      down: (key) => this.keys([{type: 'keyDown', value: KEYS[key] ?? key}]),
      up: (key) => this.keys([{type: 'keyUp', value: KEYS[key] ?? key}]),
      press: (key) => this.keys([{type: 'keyDown', value: KEYS[key] ?? key},
                                 {type: 'keyUp', value: KEYS[key] ?? key}]),
    };
    this.mouse = {
      move: (x, y, {steps = 1} = {}) => {
        const [x0, y0] = this.at;
        const moves = [];
        for (let i = 1; i <= steps; ++i) {
          moves.push(this.pointerMove(x0 + ((x - x0) * i) / steps, y0 + ((y - y0) * i) / steps));
        }
        this.at = [x, y];
        return this.pointer(moves);
      },
      down: ({button = 'left'} = {}) =>
        this.pointer([{type: 'pointerDown', button: BUTTONS[button]}]),
      up: ({button = 'left'} = {}) => this.pointer([{type: 'pointerUp', button: BUTTONS[button]}]),
      click: (x, y, {button = 'left'} = {}) => {
        this.at = [x, y];
        return this.pointer([this.pointerMove(x, y), {type: 'pointerDown', button: BUTTONS[button]},
                             {type: 'pointerUp', button: BUTTONS[button]}]);
      },
    };
  }

  // The viewport at the given size in CSS pixels: the window less what its frame takes.
  async setViewport(width, height) {
    let [w, h] = [width, height];
    for (let i = 0; i < 3; ++i) {
      await this.send('POST', '/window/rect', {width: w, height: h});
      const [iw, ih] = await this.evaluate(() => [innerWidth, innerHeight]);
      if (iw === width && ih === height) return;
      w += width - iw;
      h += height - ih;
    }
  }

  pointerMove(x, y) {
    return {type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport',
            duration: 0};
  }
  pointer(actions) {
    return this.send('POST', '/actions', {actions: [
      {type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions}]});
  }
  keys(actions) {
    return this.send('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
  }

  isClosed() { return this.closed; }
  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.send('DELETE', '');
  }

  async evaluateOnNewDocument(fn) { this.early.push(`(${fn})();`); }

  async goto(url) {
    const target = new URL(url);
    if (this.early.length) target.searchParams.set('inject', this.inject(this.early.join('\n')));
    await this.send('POST', '/url', {url: target.href});
  }
  reload() { return this.send('POST', '/refresh', {}); }
  title() { return this.send('GET', '/title'); }
  content() { return this.evaluate(() => document.documentElement.outerHTML); }

  // The function's value; a promise is waited for, as puppeteer does.
  evaluate(fn, ...args) {
    return this.send('POST', '/execute/sync',
                     {script: `return (${fn}).apply(null, arguments);`, args});
  }
  $eval(selector, fn, ...args) {
    return this.send('POST', '/execute/sync', {
      script: `const e = document.querySelector(arguments[0]);
               if (!e) throw new Error('no element ' + arguments[0]);
               return (${fn}).apply(null, [e, ...Array.prototype.slice.call(arguments, 1)]);`,
      args: [selector, ...args],
    });
  }
  async waitForSelector(selector, {timeout = 30000} = {}) {
    const end = Date.now() + timeout;
    while (!await this.evaluate((s) => document.querySelector(s) !== null, selector)) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${selector}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  focus(selector) { return this.$eval(selector, (e) => e.focus()); }
  // A click at the middle of the element, as a user's.
  async click(selector) {
    const [x, y] = await this.$eval(selector, (e) => {
      e.scrollIntoView({block: 'nearest', inline: 'nearest'});
      const r = e.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    await this.mouse.click(x, y);
  }
  // What is on screen once the page's last drawing has reached it: WebKit's driver may
  // otherwise take the frame from before it (a canvas drawn in a key's handler).
  async screenshot() {
    await this.send('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
               requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
      args: [],
    });
    return Buffer.from(await this.send('GET', '/screenshot'), 'base64');
  }
  async addScriptTag({path}) {
    await this.send('POST', '/execute/sync',
                    {script: `(0, eval)(arguments[0]);`, args: [await readFile(path, 'utf8')]});
  }

  // The accessibility tree's role and name of an element, as WebKit gives them to a screen reader.
  async computed(selector) {
    const element = await this.send('POST', '/element', {using: 'css selector', value: selector});
    const id = element[ELEMENT];
    return {role: await this.send('GET', `/element/${id}/computedrole`),
            name: await this.send('GET', `/element/${id}/computedlabel`)};
  }

  // The windows of the session, and a switch to one of them.
  windows() { return this.send('GET', '/window/handles'); }
  window() { return this.send('GET', '/window'); }
  switchTo(handle) { return this.send('POST', '/window', {handle}); }
}
