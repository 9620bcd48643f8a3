// The page as an app: installable, opening without a network after the first
// visit, which moves its weight once, compressed, and resting while its tab
// is hidden; and a query only the worker serves, however long.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
const { Browser, startServer } = require('./browser.js');
const {
  nativePicture, nativeFaultLine, openChartBrowser, loadChart, firstDifference, ended, lineText,
  instrument,
} = require('./chart_fixture.js');

let chart;
before(async () => { chart = await openChartBrowser(); });
after(async () => { await chart.close(); });

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The promise's outcome, or a failure after `ms`.
function within(ms, promise, what) {
  let timer;
  return Promise.race([promise.finally(() => clearTimeout(timer)), new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what + ': nothing within ' + ms + ' ms')), ms);
  })]);
}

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
  try {
    await loadChart(page, ownServer, 'at=06-21-2026&frozen&mute&frames=2');
    await page.waitFor('!!navigator.serviceWorker.controller', 15000);
    assert.deepStrictEqual((await page.send('Page.getInstallabilityErrors')).installabilityErrors,
      []);
    const manifest = await page.send('Page.getAppManifest');
    assert.deepStrictEqual(manifest.errors, []);
    assert.match(manifest.url, /manifest\.webmanifest$/);
    const fields = JSON.parse(manifest.data);
    const icons = fields.icons.map((icon) => icon.sizes + ' ' + icon.purpose);
    assert.deepStrictEqual(icons, ['192x192 any', '512x512 any', '512x512 maskable']);
    // An id of its own, the page's folder; and either way up, as it
    // letterboxes in both.
    assert.strictEqual(fields.id, './');
    assert.strictEqual(fields.orientation, undefined);

    await ownServer.stop();
    await loadChart(page, ownServer, 'at=12-31-1999+23:59:59&frozen&mute&frames=90');
    await page.waitFor(ended);
    const got = await page.canvasPixels();
    const expected = nativePicture(['--at=12-31-1999 23:59:59', '--frozen', '--frames=90']);
    assert.ok(got.equals(expected), 'offline, the canvas differs: ' +
      firstDifference(got, expected));
  } finally {
    await page.send('Page.close');
    await ownServer.stop();
  }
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

// A proxy in front of a server that counts the bytes the server sends
// through it, and notes each request's path and whether it asked with the
// copy's validator.
async function countingProxy(target) {
  const { port } = new URL(target.url);
  const seen = { bytes: 0, requests: [] };
  const proxy = net.createServer((client) => {
    const upstream = net.connect(Number(port), '127.0.0.1');
    let head = '';
    client.on('data', (chunk) => {
      head += chunk.toString('latin1');
      for (let end = head.indexOf('\r\n\r\n'); end >= 0; end = head.indexOf('\r\n\r\n')) {
        const request = head.slice(0, end);
        head = head.slice(end + 4);
        seen.requests.push({ path: request.split(' ')[1].split('?')[0],
          conditional: /^if-none-match:/im.test(request) });
      }
      upstream.write(chunk);
    });
    upstream.on('data', (chunk) => {
      seen.bytes += chunk.length;
      client.write(chunk);
    });
    for (const [a, b] of [[client, upstream], [upstream, client]]) {
      a.on('end', () => b.end());
      a.on('error', () => b.destroy());
      a.on('close', () => b.destroy());
    }
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  return {
    url: 'http://127.0.0.1:' + proxy.address().port + '/',
    seen,
    close: () => new Promise((resolve) => proxy.close(resolve)),
  };
}

// The page's weight as the build prints it: every file gzip'd at its best.
function pageWeight() {
  const folder = process.env.PELMORIN_WEB_PAGE;
  let total = 0;
  for (const name of fs.readdirSync(folder)) {
    if (/\.(gz|br)$/.test(name)) continue;
    total += zlib.gzipSync(fs.readFileSync(path.join(folder, name)), { level: 9 }).length;
  }
  return total;
}

test('a first visit moves the page once, compressed, the worker\'s install too', async () => {
  const ownServer = await startServer(process.env.PELMORIN_WEB_PAGE);
  const proxy = await countingProxy(ownServer);
  const browser = await Browser.launch();  // a fresh profile
  try {
    const page = await browser.newPage();
    await loadChart(page, proxy, 'at=06-21-2026&frozen&mute&frames=2');
    await page.waitFor(ended);
    // Until the worker has kept every file.
    await page.waitFor(`!!navigator.serviceWorker.controller && caches.keys().then((names) =>
      Promise.all(names.map((name) => caches.open(name).then((c) => c.keys())))
        .then((kept) => kept.flat().length === 9))`, 15000);
    await pause(500);
    const weight = pageWeight();
    const first = proxy.seen.bytes;
    console.log('a first visit moved ' + first + ' bytes; the page weighs ' + weight);
    assert.ok(first <= 1.3 * weight, 'a first visit moved ' + first + ' bytes, the page weighs ' +
      weight + ': ' + JSON.stringify(proxy.seen.requests));
    // Each file once in full; the worker's second ask of what the page had
    // loaded is a conditional one.
    const full = proxy.seen.requests.filter((r) => !r.conditional).map((r) => r.path);
    assert.strictEqual(new Set(full).size, full.length, 'asked twice in full: ' + full);

    // Again: the worker's check of itself alone reaches the server.
    proxy.seen.bytes = 0;
    proxy.seen.requests = [];
    await loadChart(page, proxy, 'at=12-31-1999+23:59:59&frozen&mute&frames=2');
    await page.waitFor(ended);
    await pause(1000);
    const again = proxy.seen.requests.map((r) => r.path);
    assert.ok(again.every((p) => p === '/service-worker.js'), 'asked again: ' + again);
    assert.ok(proxy.seen.bytes <= 4000, 'a repeat visit moved ' + proxy.seen.bytes + ' bytes');
  } finally {
    await browser.close();
    await proxy.close();
    await ownServer.stop();
  }
});

test('a long query only the worker serves is refused by the page, not its core\'s memory', async () => {
  const ownServer = await startServer(process.env.PELMORIN_WEB_PAGE);
  const page = await chart.browser.newPage({ beforeLoad: instrument });
  try {
    await loadChart(page, ownServer, 'at=06-21-2026&frozen&mute&frames=2');
    await page.waitFor('!!navigator.serviceWorker.controller', 15000);
    // The server itself refuses such addresses (431); the worker has the page.
    const tooLong = 'pelmorin-chart: the page\'s query: at most 8192 characters, got ';
    for (const [query, line] of [
      ['x=' + 'a'.repeat(65500), tooLong + 65503],
      ['at=' + 'A'.repeat(65500), tooLong + 65504],
      ['at=06-21-2026&y=' + 'a'.repeat(70000), tooLong + 70017],
      // Within the bound, the command line's own line for the value.
      ['at=' + 'A'.repeat(8000), nativeFaultLine(['--at=' + 'A'.repeat(8000)]).line],
    ]) {
      // A tab that hangs answers nothing at all: bounded here.
      await within(10000, (async () => {
        await loadChart(page, ownServer, query);
        await page.waitFor("document.documentElement.hasAttribute('data-fault')", 5000);
        assert.strictEqual(await page.evaluate(lineText), line);
        assert.deepStrictEqual(await page.evaluate('window.__errors'), [line]);
        assert.strictEqual(await page.evaluate('pelmorinChart.framesShown'), 0);
      })(), 'the page with ?' + query.slice(0, 20) + '... (' + query.length + ' characters)');
    }
    // And the page is itself again for a good one.
    await loadChart(page, ownServer, 'at=06-21-2026&frozen&mute&frames=3&x=' + 'a'.repeat(8000));
    await page.waitFor(ended);
    assert.strictEqual(await page.evaluate('pelmorinChart.framesShown'), 3);
  } finally {
    await within(5000, chart.browser.send('Target.closeTarget', { targetId: page.targetId }),
      'closing the tab').catch(() => {});
    await ownServer.stop();
  }
});
