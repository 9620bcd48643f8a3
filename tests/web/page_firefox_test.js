// The page in a second engine, headless Firefox: the native program's very
// pixels, in years past 2038 and the browser's time zone too, the command
// line's fault line for a bad query, and no breach of the page's policy.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { startServer } = require('./browser.js');
const { Firefox } = require('./firefox.js');
const { nativePicture, nativeFaultLine, firstDifference, ended, lineText } =
  require('./chart_fixture.js');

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
