// Headless Chromium driven through its DevTools protocol, with nothing but
// node: the protocol runs over a pipe (file descriptors 3 and 4 of the
// browser, messages ended by a NUL byte), so no WebSocket library is needed.
// Also the page's static server, started for the length of a test file.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // The next event of that name for this page (matching `accept`, if given).
  waitForEvent(method, accept = () => true, timeoutMs = 10000) {
    return this.browser.waitForEvent(method, this.sessionId, accept, timeoutMs);
  }

  async evaluate(expression) {
    const answer = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (answer.exceptionDetails) {
      const details = answer.exceptionDetails;
      throw new Error('in the page: ' + (details.exception && details.exception.description ||
        details.text));
    }
    return answer.result.value;
  }

  // Polls an expression until it is true.
  async waitFor(expression, timeoutMs = 20000) {
    const giveUp = Date.now() + timeoutMs;
    for (;;) {
      if (await this.evaluate(expression)) return;
      if (Date.now() > giveUp) throw new Error('waited ' + timeoutMs + ' ms for ' + expression);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  async navigate(url) {
    const loaded = this.waitForEvent('Page.loadEventFired');
    const answer = await this.send('Page.navigate', { url });
    if (answer.errorText) throw new Error('navigating to ' + url + ': ' + answer.errorText);
    await loaded;
  }

  // The canvas's RGBA bytes, as getImageData gives them.
  async canvasPixels(selector = '#chart') {
    const encoded = await this.evaluate(`(() => {
      const canvas = document.querySelector(${JSON.stringify(selector)});
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000)
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    })()`);
    return Buffer.from(encoded, 'base64');
  }

  // A key pressed and let go, as the keyboard sends it. `modifiers` as the
  // protocol counts them: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift.
  async pressKey(key, code, modifiers = 0) {
    const typed = key === 'Enter' ? '\r' : key;
    const text = typed.length === 1 && !(modifiers & 2) ? typed : undefined;
    const common = { key, code, modifiers, windowsVirtualKeyCode: virtualKeyCode(key, code) };
    await this.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...common });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }

  // A finger's tap, once touchEmulation() has made the page a touch screen's.
  async tap(x, y) {
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  touchEmulation() {
    return this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  async click(x, y, clickCount = 1) {
    for (let i = 1; i <= clickCount; ++i) {
      await this.send('Input.dispatchMouseEvent',
        { type: 'mousePressed', x, y, button: 'left', clickCount: i });
      await this.send('Input.dispatchMouseEvent',
        { type: 'mouseReleased', x, y, button: 'left', clickCount: i });
    }
  }
}

// Windows' key numbers, which Chromium wants for keys without text.
function virtualKeyCode(key, code) {
  const named = { Escape: 27, Enter: 13, Tab: 9, Backspace: 8, ' ': 32, ArrowLeft: 37, ArrowUp: 38,
    ArrowRight: 39, ArrowDown: 40, Home: 36, End: 35, PageUp: 33, PageDown: 34, Insert: 45,
    Delete: 46 };
  if (named[key]) return named[key];
  const f = /^F(\d+)$/.exec(key);
  if (f) return 111 + Number(f[1]);
  if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
  if (/^Digit\d$/.test(code)) return code.charCodeAt(5);
  return 0;
}

class Browser {
  static async launch({ windowSize = [1280, 960], extraArguments = [] } = {}) {
    const executable = findChromium();
    if (!executable) throw new Error('no chromium found (set CHROMIUM to its path)');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmorin-chromium-'));
    const args = ['--headless=new', '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--remote-debugging-pipe', '--user-data-dir=' + profile,
      '--window-size=' + windowSize.join(','), ...extraArguments];
    // Chromium will not start as root with its sandbox; users are not root.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.stderr = '';
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-20000); });
    let pending = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end = pending.indexOf(0); end >= 0; end = pending.indexOf(0)) {
        const message = JSON.parse(pending.subarray(0, end).toString('utf8'));
        pending = pending.subarray(end + 1);
        this.dispatch(message);
      }
    });
    child.on('exit', (code) => {
      for (const { reject } of this.waiting.values())
        reject(new Error('chromium ended (' + code + '): ' + this.stderr.slice(-2000)));
      this.waiting.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      if (!call) return;
      this.waiting.delete(message.id);
      if (message.error) call.reject(new Error(call.method + ': ' + message.error.message));
      else call.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message);
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  waitForEvent(method, sessionId, accept, timeoutMs) {
    return new Promise((resolve, reject) => {
      const listener = (message) => {
        if (message.method !== method || message.sessionId !== sessionId) return;
        if (!accept(message.params)) return;
        done();
        resolve(message.params);
      };
      const timer = setTimeout(() => {
        done();
        reject(new Error('no ' + method + ' within ' + timeoutMs + ' ms'));
      }, timeoutMs);
      const done = () => {
        clearTimeout(timer);
        this.listeners = this.listeners.filter((l) => l !== listener);
      };
      this.listeners.push(listener);
    });
  }

  onEvent(listener) {
    this.listeners.push(listener);
  }

  async newPage({ beforeLoad = null } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    if (beforeLoad) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: beforeLoad });
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch {
      // already gone
    }
    const exited = await Promise.race([this.exited.then(() => true),
      new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!exited) this.child.kill('SIGKILL');
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// The page's own server (present/web/serve.js) on a free port; `as` gives
// another user's { uid, gid } to run it as.
async function startServer(folder, as = {}) {
  const script = path.join(__dirname, '..', '..', 'present', 'web', 'serve.js');
  const child = spawn(process.execPath, [script, folder, '--port=0'],
    { stdio: ['ignore', 'pipe', 'pipe'], ...as });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /http:\/\/[^\s]+\//.exec(out);
      if (found) resolve(found[0]);
    });
    child.on('exit', (code) => reject(new Error('the server ended (' + code + ')')));
  });
  return {
    url,
    child,
    stop() {
      child.kill('SIGTERM');
      return new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
    },
  };
}

module.exports = { Browser, Page, startServer, findChromium };
