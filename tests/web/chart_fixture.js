// What the page's browser tests share: the page's server and one browser for
// a test file, the native program's pictures and fault lines to hold the
// page to, and loading the page with a query.
'use strict';
const assert = require('node:assert');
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

// Every pixel of the picture that some moment lights: the native program's
// pictures at moments around the clock and the year, at frames that put the
// degree labels at each of their places.
function litPixels() {
  const lit = new Uint8Array(640 * 200);
  const folder = fs.mkdtempSync(path.join(scratch, 'lit-'));
  const runs = [];
  for (let i = 0; i < 36; ++i) {
    const month = String(1 + (i % 12)).padStart(2, '0');
    const hour = String((i * 7) % 24).padStart(2, '0');
    const minute = String((i * 13) % 60).padStart(2, '0');
    runs.push({ at: month + '-' + String(1 + ((i * 5) % 28)).padStart(2, '0') + '-2026 ' + hour +
      ':' + minute + ':00', frames: 1 + ((i * 11) % 80) });
  }
  runs.push({ at: '12-31-9999 23:59:59', frames: 3 }, { at: '01-01-0001 00:00:00', frames: 41 });
  runs.forEach((run, i) => {
    const file = path.join(folder, i + '.png');
    execFileSync(nativeChart, ['--display=headless', '--at=' + run.at,
      '--frozen', '--frames=' + run.frames, '--snapshot=' + file],
    { env: { ...process.env, TZ: 'UTC' }, stdio: ['ignore', 'ignore', 'pipe'] });
    const { rgba } = readIndexedPng(file);
    for (let p = 0; p < lit.length; ++p) {
      if (rgba[p * 4] || rgba[p * 4 + 1] || rgba[p * 4 + 2]) lit[p] = 1;
    }
  });
  return lit;
}

// The boxes of what the page shows over or beside the picture, and the
// picture's own.
const placedBoxes = `(() => {
  const box = (e) => { const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
  const buttons = [...document.querySelectorAll('#controls button')]
    .filter((b) => b.getClientRects().length > 0);
  const shown = buttons.map((b) => ({ what: b.id, ...box(b) }));
  const line = document.getElementById('line');
  if (line.textContent) shown.push({ what: 'the line "' + line.textContent + '"', ...box(line) });
  const buttonHeights = buttons.map((b) => b.getBoundingClientRect().height);
  return { shown, picture: box(document.getElementById('chart')), buttonHeights };
})()`;

// The picture's lit pixels under a box, as "x,y" of the first few.
function coveredPixels(box, picture, lit) {
  const across = (picture.right - picture.left) / 640;
  const down = (picture.bottom - picture.top) / 200;
  const x0 = Math.max(0, Math.floor((box.left - picture.left) / across));
  const x1 = Math.min(640, Math.ceil((box.right - picture.left) / across));
  const y0 = Math.max(0, Math.floor((box.top - picture.top) / down));
  const y1 = Math.min(200, Math.ceil((box.bottom - picture.top) / down));
  const covered = [];
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) if (lit[y * 640 + x]) covered.push(x + ',' + y);
  }
  return covered;
}

// That what placedBoxes found on a screen ({ width, height, insets }) covers
// no lit pixel, stands inside the safe area, and no box over another.
function checkPlaces(where, screen, placed, lit) {
  const { shown, picture } = placed;
  const insets = { top: 0, right: 0, bottom: 0, left: 0, ...screen.insets };
  const safe = { left: insets.left, top: insets.top, right: screen.width - insets.right,
    bottom: screen.height - insets.bottom };
  const slack = 0.5;
  for (const box of shown) {
    const covered = coveredPixels(box, picture, lit);
    assert.deepStrictEqual(covered.slice(0, 5), [],
      where + ': ' + box.what + ' covers ' + covered.length + ' lit pixels');
    assert.ok(box.left >= safe.left - slack && box.right <= safe.right + slack &&
      box.top >= safe.top - slack && box.bottom <= safe.bottom + slack,
    where + ': ' + box.what + ' is outside the safe area: ' + JSON.stringify(box));
  }
  // Nor one over another.
  for (let i = 0; i < shown.length; ++i) {
    for (let j = i + 1; j < shown.length; ++j) {
      const [a, b] = [shown[i], shown[j]];
      assert.ok(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top,
        where + ': ' + a.what + ' and ' + b.what + ' overlap');
    }
  }
}

module.exports = {
  nativePicture, nativeFaultLine, openChartBrowser, loadChart, firstDifference, ended, lineText,
  scratch, instrument, litPixels, placedBoxes, checkPlaces,
};
