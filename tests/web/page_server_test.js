// The page's server takes every bad request with its 4xx and goes on; it
// serves only the files inside its folder, links resolved, even while a
// name is swapped for a link; every answer says nosniff and the page's
// content policy, node's own refusals too, and the page then runs under it.
// It sends the build's compressed copy the browser accepts, with validators
// that a 304 answers; a file that changes size while it is sent ends the
// connection rather than the answer.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync, spawn, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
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

// An answer's status line and headers, from its head's text.
function parseHead(head) {
  const [status, ...fields] = head.split('\r\n');
  const headers = {};
  for (const field of fields) {
    const colon = field.indexOf(':');
    headers[field.slice(0, colon).toLowerCase()] = field.slice(colon + 1).trim();
  }
  return { status: Number(status.split(' ')[1]), headers };
}

// One request as the bytes given (`extra` as more header lines), and what
// came back: its status and headers.
function rawRequest(requestLine, extra = '') {
  const { port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), '127.0.0.1');
    let reply = '';
    socket.setTimeout(5000, () => reject(new Error('no answer to ' + requestLine.slice(0, 80))));
    socket.on('data', (chunk) => { reply += chunk.toString('latin1'); });
    socket.on('error', (error) => (reply ? null : reject(error)));
    socket.on('close', () => resolve(parseHead(reply.split('\r\n\r\n')[0])));
    socket.write(requestLine + '\r\nHost: 127.0.0.1\r\n' + extra + 'Connection: close\r\n\r\n');
  });
}

// A GET through node's client, its body whole (still compressed, if it was).
function get(file, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(new URL(file, server.url), { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks) }));
      response.on('error', reject);
    }).on('error', reject);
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
  // Read as the path it is, not as a host's: no other file.
  ['GET //page.js HTTP/1.1', 404],
  ['GET //127.0.0.1/index.html HTTP/1.1', 404],
  ['GET /folder//index.html HTTP/1.1', 404],
  ['GET page.js HTTP/1.1', 400],
  // Too long a path, or a name too long for the file system.
  ['GET /' + 'a'.repeat(5000) + ' HTTP/1.1', 414],
  ['GET /' + 'a'.repeat(1100) + '.js HTTP/1.1', 414],
  ['GET /' + 'b'.repeat(300) + '.js HTTP/1.1', 414],
];

test('each bad request gets its 4xx, with nosniff and the policy, and the server goes on', async () => {
  for (const [line, status] of badRequests) {
    const reply = await rawRequest(line);
    assert.strictEqual(reply.status, status, line);
    assert.strictEqual(reply.headers['x-content-type-options'], 'nosniff', line);
    assert.strictEqual(reply.headers['content-security-policy'], policy, line);
    assert.strictEqual(server.child.exitCode, null, 'the server ended after ' + line);
  }
  const page = await rawRequest('GET /linked.html HTTP/1.1');  // a link inside is followed
  assert.strictEqual(page.status, 200);
  assert.strictEqual(page.headers['content-type'], 'text/html; charset=utf-8');
  // The absolute form that HTTP/1.1 allows: its path.
  const absolute = await rawRequest('GET ' + server.url + 'index.html HTTP/1.1');
  assert.strictEqual(absolute.status, 200);
  assert.strictEqual(absolute.headers['content-type'], 'text/html; charset=utf-8');
});

test('node\'s own refusals carry nosniff and the policy too', async () => {
  const refused = [
    ['not HTTP at all', '\x00\x01 nonsense', '', 400],
    ['a raw byte in the path', 'GET /a\x01b HTTP/1.1', '', 400],
    ['3,000 headers', 'GET / HTTP/1.1',
      Array.from({ length: 3000 }, (_, i) => 'X-Header-' + i + ': a value\r\n').join(''), 431],
    ['a 100 KB address', 'GET /?' + 'a'.repeat(100000) + ' HTTP/1.1', '', 431],
  ];
  for (const [what, line, extra, status] of refused) {
    const reply = await rawRequest(line, extra);
    assert.strictEqual(reply.status, status, what);
    assert.strictEqual(reply.headers['x-content-type-options'], 'nosniff', what);
    assert.strictEqual(reply.headers['content-security-policy'], policy, what);
  }
  assert.strictEqual(server.child.exitCode, null);
});

test('each file as the build\'s copy the browser accepts, the same bytes once decoded', async () => {
  const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: (b) => b };
  for (const file of ['index.html', 'page.js', 'chart.css', 'chart-core.js', 'chart-core.wasm',
    'manifest.webmanifest', 'service-worker.js']) {
    const plain = fs.readFileSync(path.join(site, file));
    for (const [accept, coding] of [['gzip, deflate, br, zstd', 'br'], ['gzip', 'gzip'],
      ['br;q=0, gzip', 'gzip'], ['identity', 'none'], [undefined, 'none']]) {
      const reply = await get(file, accept ? { 'Accept-Encoding': accept } : {});
      assert.strictEqual(reply.status, 200);
      assert.strictEqual(reply.headers['content-encoding'], coding === 'none' ? undefined : coding,
        file + ' for ' + accept);
      assert.strictEqual(reply.headers.vary, 'Accept-Encoding');
      assert.strictEqual(Number(reply.headers['content-length']), reply.body.length);
      assert.ok(decode[coding](reply.body).equals(plain), file + ' as ' + coding);
      if (coding !== 'none') assert.ok(reply.body.length < plain.length * 0.8, file + ' ' + coding);
    }
  }
  // An icon is sent as it is.
  const icon = await get('icon-192.png', { 'Accept-Encoding': 'gzip, br' });
  assert.strictEqual(icon.headers['content-encoding'], undefined);
  // A copy older than its file is an earlier build's: not sent.
  const stale = path.join(site, 'stale.js');
  fs.writeFileSync(stale + '.gz', zlib.gzipSync('old\n'));
  fs.writeFileSync(stale, 'new\n');
  fs.utimesSync(stale + '.gz', new Date(Date.now() - 60000), new Date(Date.now() - 60000));
  const fresh = await get('stale.js', { 'Accept-Encoding': 'gzip' });
  assert.strictEqual(fresh.headers['content-encoding'], undefined);
  assert.strictEqual(fresh.body.toString(), 'new\n');
});

test('strong validators, and a 304 without the body for a copy still the same', async () => {
  const first = await get('chart-core.wasm', { 'Accept-Encoding': 'br' });
  const tag = first.headers.etag;
  assert.match(tag, /^"[^"]+"$/, 'a strong ETag');
  assert.ok(!Number.isNaN(Date.parse(first.headers['last-modified'])));
  assert.strictEqual(first.headers['cache-control'], 'no-cache');
  const gzipped = await get('chart-core.wasm', { 'Accept-Encoding': 'gzip' });
  assert.notStrictEqual(gzipped.headers.etag, tag, 'two codings, one tag');

  for (const conditions of [{ 'If-None-Match': tag }, { 'If-None-Match': '"x", ' + tag },
    { 'If-Modified-Since': first.headers['last-modified'] }]) {
    const again = await get('chart-core.wasm', { 'Accept-Encoding': 'br', ...conditions });
    assert.strictEqual(again.status, 304, JSON.stringify(conditions));
    assert.strictEqual(again.body.length, 0);
    assert.strictEqual(again.headers.etag, tag);
    assert.strictEqual(again.headers['x-content-type-options'], 'nosniff');
    assert.strictEqual(again.headers['content-security-policy'], policy);
  }
  // Another coding's tag, or an old time, gets the whole file.
  assert.strictEqual((await get('chart-core.wasm',
    { 'Accept-Encoding': 'br', 'If-None-Match': gzipped.headers.etag })).status, 200);
  assert.strictEqual((await get('chart-core.wasm', { 'Accept-Encoding': 'br',
    'If-Modified-Since': new Date(0).toUTCString() })).status, 200);
  // A file changed has another tag.
  const file = path.join(site, 'changing.js');
  fs.writeFileSync(file, 'one\n');
  const one = await get('changing.js');
  fs.writeFileSync(file, 'two\n');
  const two = await get('changing.js', { 'If-None-Match': one.headers.etag });
  assert.strictEqual(two.status, 200);
  assert.strictEqual(two.body.toString(), 'two\n');
  assert.notStrictEqual(two.headers.etag, one.headers.etag);
});

// Swaps the name between a hard link to a file inside the folder and a
// symbolic link to one outside, as fast as it can, for at most a minute.
const swapper = `
const fs = require('fs');
const [race, inside, outside] = process.argv.slice(1);
const end = Date.now() + 60000;
while (Date.now() < end) {
  for (const [make, spare] of [[() => fs.linkSync(inside, race + '.a'), race + '.a'],
    [() => fs.symlinkSync(outside, race + '.b'), race + '.b']]) {
    try { fs.rmSync(spare, { force: true }); make(); fs.renameSync(spare, race); } catch {}
  }
}`;

test('a name swapped for a link out of the folder never serves a byte from outside', async () => {
  const inside = path.join(site, 'inside.txt');
  const outside = path.join(scratch, 'secret.txt');
  fs.writeFileSync(inside, 'inside\n');
  fs.writeFileSync(outside, 'SECRET from outside the folder\n');
  const race = path.join(site, 'race.txt');
  fs.linkSync(inside, race);
  const swapping = spawn(process.execPath, ['-e', swapper, race, inside, outside],
    { stdio: 'ignore' });
  const agent = new http.Agent({ keepAlive: true, maxSockets: 8 });
  const counts = { inside: 0, refused: 0, outside: 0, other: 0 };
  const giveUp = Date.now() + 30000;
  const requests = 4000;
  let asked = 0;
  const one = () => new Promise((resolve) => {
    http.get(new URL('race.txt', server.url), { agent }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const body = Buffer.concat(chunks).toString();
        if (body.includes('SECRET')) ++counts.outside;
        else if (response.statusCode === 200 && body === 'inside\n') ++counts.inside;
        else if (response.statusCode === 404) ++counts.refused;
        else ++counts.other;
        resolve();
      });
    }).on('error', () => { ++counts.other; resolve(); });
  });
  try {
    await Promise.all(Array.from({ length: 8 }, async () => {
      while (asked < requests && Date.now() < giveUp) {
        ++asked;
        await one();
      }
    }));
  } finally {
    swapping.kill();
    agent.destroy();
  }
  assert.strictEqual(counts.outside, 0, JSON.stringify(counts));
  // The swap did happen under the requests: both answers were seen.
  assert.ok(counts.inside > 0 && counts.refused > 0, JSON.stringify(counts));
  assert.ok(counts.inside + counts.refused + counts.other >= Math.min(asked, requests) * 0.99,
    JSON.stringify(counts));
});

// Two requests for the file on one connection, one after the other; once 4
// KB of the first answer's body came, the reading waits while `change` is
// made to the file. Returns the first answer's head and all that came after
// it until the server closed.
function changedWhileSent(file, change) {
  const { port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), '127.0.0.1');
    const chunks = [];
    let received = 0;
    let changed = false;
    const timer = setTimeout(() => socket.destroy(), 20000);
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      received += chunk.length;
      if (!changed && received > 8192) {
        changed = true;
        socket.pause();
        change();
        setTimeout(() => socket.resume(), 200);
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      const reply = Buffer.concat(chunks);
      const end = reply.indexOf('\r\n\r\n');
      if (end < 0) {
        reject(new Error('no answer'));
        return;
      }
      resolve({ ...parseHead(reply.subarray(0, end).toString('latin1')),
        after: reply.subarray(end + 4) });
    });
    const request = 'GET /' + file + ' HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n';
    socket.write(request + request);
  });
}

test('a file that changes size while it is sent ends the connection, not the answer', async () => {
  const size = 30 * 1024 * 1024;
  for (const [what, change] of [
    ['shortened to 100,000 bytes', (file) => fs.truncateSync(file, 100000)],
    ['grown by 1 MB', (file) => fs.appendFileSync(file, Buffer.alloc(1024 * 1024, 'y'))],
  ]) {
    const file = path.join(site, 'big.bin');
    fs.writeFileSync(file, Buffer.alloc(size, 'x'));
    const reply = await changedWhileSent('big.bin', () => change(file));
    assert.strictEqual(reply.status, 200, what);
    assert.strictEqual(Number(reply.headers['content-length']), size, what);
    // Cut short, and nothing after: no second answer inside the first body.
    assert.ok(reply.after.length < size, what + ': ' + reply.after.length + ' bytes of ' + size);
    assert.strictEqual(reply.after.indexOf('HTTP/1.1'), -1, what + ': an answer in the body');
    assert.strictEqual(server.child.exitCode, null);
  }
});

test('a bad port is named, and nothing is served', () => {
  const script = path.join(__dirname, '..', '..', 'present', 'web', 'serve.js');
  for (const port of ['abc', '70000', '', '-1', '80x']) {
    const run = spawnSync(process.execPath, [script, site, '--port=' + port],
      { encoding: 'utf8', timeout: 10000 });
    assert.strictEqual(run.status, 2, port);
    assert.match(run.stderr, new RegExp('^serve\\.js: --port: .*' + JSON.stringify(port)), port);
  }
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
