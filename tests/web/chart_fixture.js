// What the page's browser tests share: the page's server and one browser for
// a test file, the native program's pictures and fault lines to hold the
// page to, and loading the page with a query.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, startServer } = require('./browser.js');
const { readIndexedPng } = require('./png.js');

const nativeChart = process.env.PELMORIN_CHART_BINARY;
const pageFolder = process.env.PELMORIN_WEB_PAGE;
if (!nativeChart || !pageFolder) throw new Error('set PELMORIN_CHART_BINARY and PELMORIN_WEB_PAGE');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmorin-web-test-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// The same time zone for the browser and the native program, unless a test
// gives one.
const inZone = (zone) => ({ ...process.env, TZ: zone });

// The native program's picture for these options, as RGBA bytes.
function nativePicture(args, zone = 'UTC') {
  const file = path.join(scratch, 'snapshot-' + Math.random().toString(36).slice(2) + '.png');
  execFileSync(nativeChart, ['--display=headless', ...args, '--snapshot=' + file],
    { env: inZone(zone), stdio: ['ignore', 'ignore', 'pipe'] });
  const picture = readIndexedPng(file);
  fs.rmSync(file);
  return picture.rgba;
}

// The one line the native program prints for these options, and its status.
function nativeFaultLine(args, zone = 'UTC') {
  const run = spawnSync(nativeChart, ['--display=headless', ...args],
    { env: inZone(zone), encoding: 'utf8', timeout: 10000 });
  return { line: run.stderr.replace(/\n$/, ''), status: run.status };
}

// A server and a browser for the whole file.
async function openChartBrowser(options = {}) {
  const server = await startServer(pageFolder);
  const browser = await Browser.launch(options);
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server.stop();
    },
  };
}

const ended = "document.documentElement.hasAttribute('data-ended')";
const lineText = "document.getElementById('line').textContent";

async function loadChart(page, server, query, zone = 'UTC') {
  await page.send('Emulation.setTimezoneOverride', { timezoneId: zone });
  await page.navigate(server.url + '?' + query);
}

// Where the two pictures first differ, for a failure's message.
function firstDifference(got, expected) {
  for (let i = 0; i < expected.length; ++i) {
    if (got[i] !== expected[i]) {
      const pixel = Math.floor(i / 4);
      return 'first at x ' + (pixel % 640) + ', y ' + Math.floor(pixel / 640) + ': got ' +
        Array.from(got.subarray(pixel * 4, pixel * 4 + 4)) + ', native ' +
        Array.from(expected.subarray(pixel * 4, pixel * 4 + 4));
    }
  }
  return got.length === expected.length ? 'none' : 'the sizes differ';
}

// Records what the page asks of the browser: animation frames, audio
// contexts and every oscillator with its frequency, start and stop.
const instrument = `
window.__animationFrames = 0;
window.__contexts = [];
window.__tones = [];
window.__errors = [];
{
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => { ++window.__animationFrames; return request(callback); };
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...options) { super(...options); window.__contexts.push(this); }
  };
  const Oscillator = window.OscillatorNode;
  window.OscillatorNode = class extends Oscillator {
    constructor(context, options) {
      super(context, options);
      this.__tone = { hertz: this.frequency.value, type: this.type, askedAt: performance.now(),
        frame: window.pelmorinChart ? window.pelmorinChart.framesShown : -1 };
      if (context instanceof window.AudioContext) window.__tones.push(this.__tone);
    }
    start(when) { this.__tone.start = when; return super.start(when); }
    stop(when) { if (this.__tone.stop === undefined) this.__tone.stop = when; return super.stop(when); }
  };
  const error = console.error.bind(console);
  console.error = (...words) => { window.__errors.push(words.join(' ')); error(...words); };
}`;

module.exports = {
  nativePicture, nativeFaultLine, openChartBrowser, loadChart, firstDifference, ended, lineText,
  scratch, instrument,
};
