// Headless Firefox driven through WebDriver BiDi, its remote protocol, over
// node's own WebSocket: enough to load the page and read what it shows.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

class Firefox {
  // `env` as for spawn: TZ there is the browser's time zone.
  static async launch({ env = process.env } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmorin-firefox-'));
    const child = spawn(process.env.FIREFOX || 'firefox-esr', ['--headless', '--no-remote',
      '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'], env });
    const address = await new Promise((resolve, reject) => {
      let err = '';
      child.stderr.on('data', (chunk) => {
        err += chunk;
        const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(err);
        if (found) resolve(found[1]);
      });
      child.on('exit', (code) => reject(new Error('firefox ended (' + code + '): ' + err)));
    });
    const socket = new WebSocket(address + '/session');
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = () => reject(new Error('no connection to firefox at ' + address));
    });
    const firefox = new Firefox(child, profile, socket);
    await firefox.send('session.new', { capabilities: {} });
    // A tab of its own, in front: the first one never has the keyboard's
    // focus in a headless browser.
    firefox.context = (await firefox.send('browsingContext.create', { type: 'tab' })).context;
    return firefox;
  }

  constructor(child, profile, socket) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.nextId = 1;
    this.waiting = new Map();
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    socket.onmessage = (message) => {
      const answer = JSON.parse(message.data);
      const call = this.waiting.get(answer.id);
      if (!call) return;
      this.waiting.delete(answer.id);
      if (answer.type === 'error') call.reject(new Error(call.method + ': ' + answer.message));
      else call.resolve(answer.result);
    };
  }

  send(method, params) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  navigate(url) {
    return this.send('browsingContext.navigate', { context: this.context, url, wait: 'complete' });
  }

  // The value of an expression, which must give a string, number or boolean.
  async evaluate(expression) {
    const answer = await this.send('script.evaluate',
      { expression, target: { context: this.context }, awaitPromise: true });
    if (answer.type === 'exception') throw new Error('in the page: ' + answer.exceptionDetails.text);
    return answer.result.value;
  }

  async waitFor(expression, timeoutMs = 20000) {
    const giveUp = Date.now() + timeoutMs;
    while (!(await this.evaluate('!!(' + expression + ')'))) {
      if (Date.now() > giveUp) throw new Error('waited ' + timeoutMs + ' ms for ' + expression);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  // Keys pressed and let go one after another, as WebDriver names them
  // ('\uE004' Tab, '\uE007' Enter, '\uE00C' Escape); `held` (say Shift,
  // '\uE008') down around them all.
  async pressKeys(keys, held = null) {
    const actions = [];
    if (held) actions.push({ type: 'keyDown', value: held });
    for (const key of keys) actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    if (held) actions.push({ type: 'keyUp', value: held });
    await this.send('input.performActions',
      { context: this.context, actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  setViewport(width, height) {
    return this.send('browsingContext.setViewport',
      { context: this.context, viewport: { width, height } });
  }

  async canvasPixels() {
    return Buffer.from(await this.evaluate(`(() => {
      const canvas = document.getElementById('chart');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000)
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    })()`), 'base64');
  }

  async close() {
    try {
      await Promise.race([this.send('browser.close', {}), new Promise((r) => setTimeout(r, 3000))]);
    } catch {
      // already gone
    }
    this.socket.close();
    const exited = await Promise.race([this.exited.then(() => true),
      new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!exited) this.child.kill('SIGKILL');
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

module.exports = { Firefox };
