// A page left open as a clock takes a new build once it is deployed: it
// looks for one when its tab comes back in view, and reloads itself with its
// query, from a host that lets the browser keep files for an hour.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Browser } = require('./browser.js');
const { scratch } = require('./chart_fixture.js');

// A static host as many are: every file may be kept for an hour.
function startKeepingHost(folder) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/\/$/, '/index.html');
    const file = path.join(folder, path.normalize(name));
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
      '.css': 'text/css', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'text/plain',
        'Cache-Control': 'max-age=3600' }).end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const site = path.join(scratch, 'deployed');
let host;
let browser;
before(async () => {
  fs.cpSync(process.env.PELMORIN_WEB_PAGE, site, { recursive: true });
  host = await startKeepingHost(site);
  browser = await Browser.launch();
});
after(async () => {
  await browser.close();
  await new Promise((resolve) => host.close(resolve));
});

// A new build: another page and another worker, as a build names it.
function deployNewBuild() {
  const page = path.join(site, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace('<body>', '<body data-build="next">'));
  const worker = path.join(site, 'service-worker.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8')
    .replace(/pelmorin-chart-[0-9a-f]+/, 'pelmorin-chart-0123456789abcdef'));
}

// Polls through the reload, when the page may have no document for a while.
async function waitThroughReload(page, expression, timeoutMs = 20000) {
  const giveUp = Date.now() + timeoutMs;
  for (;;) {
    try {
      if (await page.evaluate(expression)) return;
    } catch {
      // between two documents
    }
    if (Date.now() > giveUp) throw new Error('waited ' + timeoutMs + ' ms for ' + expression);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('an open page picks up a new build and keeps its query', async () => {
  const query = '?at=06-21-2026+09:22:00&frozen&fps=20&mute';
  const page = await browser.newPage();
  await page.navigate('http://127.0.0.1:' + host.address().port + '/' + query);
  await page.waitFor('!!navigator.serviceWorker.controller && pelmorinChart.framesShown > 0', 15000);
  assert.strictEqual(await page.evaluate('document.body.dataset.build'), undefined);

  deployNewBuild();
  const cover = await browser.newPage();
  await page.waitFor("document.visibilityState === 'hidden'");
  await browser.send('Target.activateTarget', { targetId: page.targetId });
  await cover.send('Page.close');

  await waitThroughReload(page, "document.body.dataset.build === 'next' && " +
    'window.pelmorinChart && pelmorinChart.framesShown > 0');
  assert.strictEqual(await page.evaluate('location.search'), query);
  assert.strictEqual(await page.evaluate('pelmorinChart.running'), true);
  await page.send('Page.close');
});
