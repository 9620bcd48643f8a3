// The page as an app: installable, opening without a network after the first
// visit, and resting while its tab is hidden.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { startServer } = require('./browser.js');
const {
  nativePicture, openChartBrowser, loadChart, firstDifference, ended,
} = require('./chart_fixture.js');

let chart;
before(async () => { chart = await openChartBrowser(); });
after(async () => { await chart.close(); });

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a hidden tab runs no frames, and back in view goes on at its pace', async () => {
  const page = await chart.browser.newPage();
  await loadChart(page, chart.server, 'at=06-21-2026&frozen&mute&fps=10');
  await page.waitFor('pelmorinChart.framesShown >= 3');
  const cover = await chart.browser.newPage();
  await page.waitFor("document.visibilityState === 'hidden'");
  await pause(200);
  const hidden = await page.evaluate('pelmorinChart.framesShown');
  await pause(2000);
  assert.strictEqual(await page.evaluate('pelmorinChart.framesShown'), hidden);
  await chart.browser.send('Target.activateTarget', { targetId: page.targetId });
  await cover.send('Page.close');
  await page.waitFor("document.visibilityState === 'visible'");
  const back = await page.evaluate('pelmorinChart.framesShown');
  await pause(1000);
  // Ten frames a second from here, not the twenty it missed besides.
  const after = await page.evaluate('pelmorinChart.framesShown') - back;
  assert.ok(after >= 7 && after <= 12, after + ' frames in the second after coming back');
  await page.send('Page.close');
});

test('installable, and after the first visit it opens without a network', async () => {
  const ownServer = await startServer(process.env.PELMORIN_WEB_PAGE);
  const page = await chart.browser.newPage();
  await loadChart(page, ownServer, 'at=06-21-2026&frozen&mute&frames=2');
  await page.waitFor('!!navigator.serviceWorker.controller', 15000);
  assert.deepStrictEqual((await page.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  const manifest = await page.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, []);
  assert.match(manifest.url, /manifest\.webmanifest$/);
  const icons = JSON.parse(manifest.data).icons.map((icon) => icon.sizes + ' ' + icon.purpose);
  assert.deepStrictEqual(icons, ['192x192 any', '512x512 any', '512x512 maskable']);

  await ownServer.stop();
  await loadChart(page, ownServer, 'at=12-31-1999+23:59:59&frozen&mute&frames=90');
  await page.waitFor(ended);
  const got = await page.canvasPixels();
  const expected = nativePicture(['--at=12-31-1999 23:59:59', '--frozen', '--frames=90']);
  assert.ok(got.equals(expected), 'offline, the canvas differs: ' + firstDifference(got, expected));
  await page.send('Page.close');
});

test('a first visit asks for the .wasm with the page itself, once', async () => {
  const ownServer = await startServer(process.env.PELMORIN_WEB_PAGE);
  const page = await chart.browser.newPage();
  // What reached the server (not what the browser's cache answered), and
  // what asked for it.
  const asked = new Map();
  const served = [];
  chart.browser.onEvent(({ method, params, sessionId }) => {
    if (sessionId !== page.sessionId) return;
    if (method === 'Network.requestWillBeSent') asked.set(params.requestId, params);
    if (method === 'Network.responseReceived' && !params.response.fromDiskCache)
      served.push({ path: new URL(params.response.url).pathname, ...asked.get(params.requestId) });
  });
  await page.send('Network.enable');
  await loadChart(page, ownServer, 'at=06-21-2026&frozen&mute&frames=2');
  await page.waitFor(ended);
  await pause(1000);
  const named = (pattern) => served.filter((r) => pattern.test(r.path));
  const wasm = named(/chart-core\.wasm$/);
  assert.strictEqual(wasm.length, 1, 'the .wasm asked for ' + wasm.length + ' times');
  // By the page's head, not by a script once it runs.
  assert.strictEqual(wasm[0].initiator.type, 'parser');
  await page.send('Page.close');
  await ownServer.stop();
});
