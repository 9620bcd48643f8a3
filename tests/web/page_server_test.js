// The page's server takes every bad request with its 4xx and goes on; it
// serves only the files inside its folder, links resolved; every answer says
// nosniff and the page's content policy, under which the page then runs.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const { Browser, startServer } = require('./browser.js');
const { scratch } = require('./chart_fixture.js');

const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; " +
  "object-src 'none'; base-uri 'none'";

// A copy of the page with what a folder on a real host may hold beside it.
// As root, the server runs as nobody, so that a file can be unreadable.
const site = path.join(scratch, 'site');
const nobody = process.getuid && process.getuid() === 0 ? { uid: 65534, gid: 65534 } : {};
let server;

before(async () => {
  fs.chmodSync(scratch, 0o755);
  fs.cpSync(process.env.PELMORIN_WEB_PAGE, site, { recursive: true });
  fs.writeFileSync(path.join(scratch, 'outside.txt'), 'not the page\n');
  fs.symlinkSync(path.join(scratch, 'outside.txt'), path.join(site, 'outside.txt'));
  fs.symlinkSync('..', path.join(site, 'up'));
  fs.symlinkSync('index.html', path.join(site, 'linked.html'));
  fs.writeFileSync(path.join(site, 'unreadable.js'), 'secret\n', { mode: 0o000 });
  fs.mkdirSync(path.join(site, 'folder'));
  execFileSync('mkfifo', [path.join(site, 'pipe.js')]);
  server = await startServer(site, nobody);
});
after(async () => { await server.stop(); });

// One request as the bytes given, and what came back: its status and headers.
function rawRequest(requestLine) {
  const { port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), '127.0.0.1');
    let reply = '';
    socket.setTimeout(5000, () => reject(new Error('no answer to ' + requestLine)));
    socket.on('data', (chunk) => { reply += chunk.toString('latin1'); });
    socket.on('error', reject);
    socket.on('end', () => {
      const [head] = reply.split('\r\n\r\n');
      const [status, ...fields] = head.split('\r\n');
      const headers = {};
      for (const field of fields) {
        const colon = field.indexOf(':');
        headers[field.slice(0, colon).toLowerCase()] = field.slice(colon + 1).trim();
      }
      resolve({ status: Number(status.split(' ')[1]), headers });
    });
    socket.write(requestLine + '\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n');
  });
}

const badRequests = [
  ['GET /%00 HTTP/1.1', 400],
  ['GET /index.html%00.png HTTP/1.1', 400],
  ['GET /%E0%A4%A HTTP/1.1', 400],
  ['GET /%C0%AF HTTP/1.1', 400],
  ['GET /%FF HTTP/1.1', 400],
  ['GET /../../etc/passwd HTTP/1.1', 404],
  ['GET /..%2f..%2fetc%2fpasswd HTTP/1.1', 404],
  ['GET /%2e%2e/outside.txt HTTP/1.1', 404],
  ['GET /outside.txt HTTP/1.1', 404],  // a link out of the folder
  ['GET /up/outside.txt HTTP/1.1', 404],  // and through a linked folder
  ['GET /unreadable.js HTTP/1.1', 403],
  ['GET /pipe.js HTTP/1.1', 404],  // not a file: answered without waiting for a writer
  ['GET /folder HTTP/1.1', 404],
  ['GET /folder/ HTTP/1.1', 404],
  ['GET /missing.wasm HTTP/1.1', 404],
  ['POST / HTTP/1.1', 405],
];

test('each bad request gets its 4xx, with nosniff and the policy, and the server goes on', async () => {
  for (const [line, status] of badRequests) {
    const reply = await rawRequest(line);
    assert.strictEqual(reply.status, status, line);
    assert.strictEqual(reply.headers['x-content-type-options'], 'nosniff', line);
    assert.strictEqual(reply.headers['content-security-policy'], policy, line);
    assert.strictEqual(server.child.exitCode, null, 'the server ended after ' + line);
  }
  // Not HTTP at all: node's own 400.
  assert.strictEqual((await rawRequest('\x00\x01 nonsense')).status, 400);
  const page = await rawRequest('GET /linked.html HTTP/1.1');  // a link inside is followed
  assert.strictEqual(page.status, 200);
  assert.strictEqual(page.headers['content-type'], 'text/html; charset=utf-8');
});

test('after them the page loads and runs under its policy, which it also carries', async () => {
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage({ beforeLoad: `window.__violations = [];
      document.addEventListener('securitypolicyviolation',
        (event) => window.__violations.push(event.violatedDirective + ' ' + event.blockedURI));` });
    await page.navigate(server.url + '?at=06-21-2026&frozen&mute&frames=3');
    await page.waitFor("document.documentElement.hasAttribute('data-ended')");
    assert.strictEqual(await page.evaluate('pelmorinChart.framesShown'), 3);
    assert.deepStrictEqual(await page.evaluate('window.__violations'), []);
    assert.strictEqual(await page.evaluate(
      "document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content"), policy);
  } finally {
    await browser.close();
  }
});
