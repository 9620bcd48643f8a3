// The page in a second engine, headless Firefox: the native program's very
// pixels, in years past 2038 and the browser's time zone too, the command
// line's fault line for a bad query, and no breach of the page's policy;
// its controls by the keyboard, its time in words, its files compressed,
// and the controls and the line clear of every lit pixel.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { startServer } = require('./browser.js');
const { Firefox } = require('./firefox.js');
const {
  nativePicture, nativeFaultLine, firstDifference, ended, lineText, litPixels, placedBoxes,
  checkPlaces,
} = require('./chart_fixture.js');

const zone = 'America/New_York';
let server;
let firefox;
before(async () => {
  server = await startServer(process.env.PELMORIN_WEB_PAGE);
  firefox = await Firefox.launch({ env: { ...process.env, TZ: zone } });
});
after(async () => {
  await firefox.close();
  await server.stop();
});

async function load(query) {
  await firefox.navigate(server.url + '?' + query);
  await firefox.evaluate(`(window.__violations = [], document.addEventListener(
    'securitypolicyviolation', (event) => window.__violations.push(event.violatedDirective)), 1)`);
}

const moments = [
  { at: '06-21-2026 09:30:00', frames: 300 },
  { at: '12-31-2099 23:59:59.99', frames: 2 },
  { at: '03-20-2024 12:00:00', frames: 2880, pace: '&fps=max' },
];

for (const moment of moments) {
  test('at ' + moment.at + ' after ' + moment.frames + ' frames, in ' + zone, async () => {
    await load('at=' + encodeURIComponent(moment.at) + '&frozen&mute&frames=' + moment.frames +
      (moment.pace || ''));
    await firefox.waitFor(ended, 60000);
    assert.strictEqual(await firefox.evaluate('pelmorinChart.framesShown'), moment.frames);
    const got = await firefox.canvasPixels();
    const expected = nativePicture(['--at=' + moment.at, '--frozen', '--frames=' + moment.frames],
      zone);
    assert.ok(got.equals(expected), 'the canvas differs from the native picture: ' +
      firstDifference(got, expected));
    assert.strictEqual(await firefox.evaluate('window.__violations.join()'), '');
  });
}

test('a bad query shows the command line\'s line', async () => {
  const native = nativeFaultLine(['--at=03-13-2039 02:30:00'], zone);
  assert.strictEqual(native.status, 2);
  await load('at=03-13-2039+02:30:00');
  await firefox.waitFor("document.documentElement.hasAttribute('data-fault')");
  assert.strictEqual(await firefox.evaluate(lineText), native.line);
});

const tab = '\uE004';
const enter = '\uE007';
const escape = '\uE00C';
const shift = '\uE008';
const focused = 'document.activeElement.id';

test('the keyboard alone reaches the controls, presses them and ends the chart', async () => {
  await load('at=06-21-2026+09:30:00&frozen&fps=20');
  await firefox.waitFor('pelmorinChart.framesShown >= 1');
  await firefox.pressKeys([tab]);
  await firefox.waitFor(focused + " === 'sound'");
  assert.strictEqual(await firefox.evaluate("document.activeElement.matches(':focus-visible')"),
    true);
  await firefox.waitFor("getComputedStyle(document.getElementById('controls')).opacity === '0.8'");
  // Enter presses it (headless Firefox has no sound to turn on: the press
  // is what is seen).
  await firefox.evaluate(`(window.__presses = 0, document.getElementById('sound')
    .addEventListener('click', () => ++window.__presses), 1)`);
  await firefox.pressKeys([enter]);
  await firefox.waitFor('window.__presses === 1');
  await firefox.pressKeys([tab]);
  await firefox.waitFor(focused + " === 'full-screen'");
  await firefox.pressKeys([enter]);
  await firefox.waitFor('!!document.fullscreenElement');
  await firefox.pressKeys([enter]);
  await firefox.waitFor('!document.fullscreenElement');
  await firefox.pressKeys([tab], shift);
  await firefox.waitFor(focused + " === 'sound'");
  assert.strictEqual(await firefox.evaluate("document.getElementById('time').textContent"),
    '09:30, 21 June 2026');
  await firefox.pressKeys([escape]);
  await firefox.waitFor(ended);
  assert.strictEqual(await firefox.evaluate("document.getElementById('time').textContent"),
    'Ended at 09:30, 21 June 2026.');
});

test('the files come compressed', async () => {
  // A server of its own: the first visit there, not through a worker.
  const ownServer = await startServer(process.env.PELMORIN_WEB_PAGE);
  await firefox.navigate(ownServer.url + '?at=06-21-2026&frozen&mute&frames=2');
  await firefox.waitFor(ended);
  await ownServer.stop();
  const sizes = JSON.parse(await firefox.evaluate(`JSON.stringify(performance
    .getEntriesByType('resource').filter((e) => /chart-core\\.(wasm|js)$|page\\.js$/.test(e.name))
    .map((e) => [e.name.replace(/.*\\//, ''), e.encodedBodySize, e.decodedBodySize]))`));
  assert.strictEqual(sizes.length, 3, JSON.stringify(sizes));
  for (const [name, encoded, decoded] of sizes) {
    assert.ok(encoded > 0 && encoded < decoded * 0.6, name + ': ' + encoded + ' of ' + decoded);
  }
});

test('no control nor the line covers a lit pixel, wide or tall', async () => {
  const lit = litPixels();
  for (const [width, height] of [[1280, 800], [851, 393], [393, 851], [1024, 768]]) {
    await firefox.setViewport(width, height);
    await load('at=06-21-2026+09:30:00&frozen&fps=20');
    await firefox.waitFor('pelmorinChart.framesShown >= 1');
    const placed = JSON.parse(await firefox.evaluate('JSON.stringify(' + placedBoxes + ')'));
    checkPlaces('Firefox at ' + width + ' x ' + height, { width, height }, placed, lit);
    assert.strictEqual(placed.shown.length, 3, JSON.stringify(placed.shown));
  }
  await firefox.setViewport(1280, 960);
});
