#!/usr/bin/env node
// Serves the built page folder on the loopback address, for ./chart.sh web
// and the browser tests; the page itself needs no server of its own kind,
// any static one will do.
//   node serve.js FOLDER [--port=8000] [--host=127.0.0.1]
// Port 0 takes any free port. The first line printed gives the address.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
};

const usage = 'usage: serve.js FOLDER [--port=N] [--host=H]';

function parseArguments(argv) {
  const options = { folder: null, port: 8000, host: '127.0.0.1' };
  for (const argument of argv) {
    if (argument.startsWith('--port=')) {
      const value = argument.slice('--port='.length);
      if (!/^\d{1,5}$/.test(value) || Number(value) > 65535) {
        throw new Error('--port: expected a whole number from 0 to 65535, got ' +
          JSON.stringify(value));
      }
      options.port = Number(value);
    } else if (argument.startsWith('--host=')) {
      const value = argument.slice('--host='.length);
      if (value === '') throw new Error('--host: expected a name or an address, got ""');
      options.host = value;
    } else if (!argument.startsWith('--') && options.folder === null) {
      options.folder = argument;
    } else {
      throw new Error('unexpected argument ' + JSON.stringify(argument));
    }
  }
  if (options.folder === null) throw new Error('no folder given');
  return options;
}

// Sent with every answer, the server's own refusals and node's too: no
// guessing of types, and the page's own policy (index.html carries it too,
// for other hosts).
const contentPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; " +
  "object-src 'none'; base-uri 'none'";
const everyAnswer = {
  'X-Content-Type-Options': 'nosniff',
  'Content-Security-Policy': contentPolicy,
};

function answer(response, status, headers = {}) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, { ...everyAnswer, 'Content-Type': 'text/plain', ...headers });
  response.end(http.STATUS_CODES[status] + '\n');
}

// Node answers a request it cannot parse itself (a raw byte in the path,
// headers too many or too long) and closes: here with the same headers.
function refuseUnparsed(error, socket) {
  if (error.code === 'ECONNRESET' || !socket.writable) {
    socket.destroy();
    return;
  }
  const status = error.code === 'HPE_HEADER_OVERFLOW' ? 431
    : error.code === 'ERR_HTTP_REQUEST_TIMEOUT' ? 408 : 400;
  const body = http.STATUS_CODES[status] + '\n';
  const head = ['HTTP/1.1 ' + status + ' ' + http.STATUS_CODES[status],
    ...Object.entries(everyAnswer).map(([name, value]) => name + ': ' + value),
    'Content-Type: text/plain', 'Content-Length: ' + body.length, 'Connection: close'];
  socket.end(head.join('\r\n') + '\r\n\r\n' + body);
}

// Longer paths are refused with 414: no file of the page's comes near.
const longestPath = 1024;

// The file a request names, or the status that refuses it. The path is read
// as the path it is: "//page.js" is no host's, and names no file.
function requestedFile(root, request) {
  let target = request.url;
  if (/^https?:\/\//i.test(target)) {
    // The absolute form, which HTTP/1.1 servers take too: its path alone.
    target = target.replace(/^https?:\/\/[^/?#]*/i, '') || '/';
  }
  if (!target.startsWith('/')) return { status: 400 };
  const rawPath = target.split(/[?#]/, 1)[0];
  if (rawPath.length > longestPath) return { status: 414 };
  if (rawPath.includes('//')) return { status: 404 };
  let name;
  try {
    name = decodeURIComponent(rawPath);
  } catch {
    return { status: 400 };
  }
  if (name.includes('\0')) return { status: 400 };
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (!within(root, file)) return { status: 404 };
  return { file };
}

function within(root, file) {
  return file === root || file.startsWith(root + path.sep);
}

const refusals = {
  ENOENT: 404, ENOTDIR: 404, ELOOP: 404, EISDIR: 404, EACCES: 403, EPERM: 403,
  ENAMETOOLONG: 414,
};

// Opens a file once, for reading, and returns its handle and its stat only
// if what was opened, links followed, is a plain file inside the folder:
// the check is of the open descriptor (its path as Linux's /proc tells it),
// never of the name again, so that a name swapped for a link between the
// two cannot take the server out of the folder.
async function openInside(root, file) {
  const handle = await fs.promises.open(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  try {
    const opened = await fs.promises.readlink('/proc/self/fd/' + handle.fd);
    const stat = await handle.stat({ bigint: true });
    if (!within(root, opened) || !stat.isFile()) {
      await handle.close();
      return null;
    }
    return { handle, stat };
  } catch (error) {
    await handle.close().catch(() => {});
    throw error;
  }
}

// The encodings the request accepts, from Accept-Encoding (q=0 refuses).
function accepted(request) {
  const taken = new Set();
  for (const part of String(request.headers['accept-encoding'] || '').split(',')) {
    const [coding, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map((p) => /^\s*q=([\d.]+)\s*$/.exec(p)).find(Boolean);
    if (coding && !(q && Number(q[1]) === 0)) taken.add(coding);
  }
  return taken;
}

// The build's compressed copies beside a file, the smaller first.
const copies = [{ coding: 'br', suffix: '.br' }, { coding: 'gzip', suffix: '.gz' }];

// The copy of the file to send, if the request accepts one: a copy older
// than its file is an earlier build's, and not sent. (To the second: brotli
// gives its copy its file's time, in whole seconds.)
async function compressedCopy(root, file, stat, request) {
  const taken = accepted(request);
  for (const copy of copies) {
    if (!taken.has(copy.coding) && !taken.has('*')) continue;
    let found = null;
    try {
      found = await openInside(root, file + copy.suffix);
    } catch {
      continue;  // none, or not readable: the file itself
    }
    if (!found) continue;
    const second = 1000000000n;
    if (found.stat.mtimeNs / second >= stat.mtimeNs / second) {
      return { ...found, coding: copy.coding };
    }
    await found.handle.close();
  }
  return null;
}

// A strong validator of the bytes sent: which file, its size, the last
// change to its content to the nanosecond, and the coding.
function entityTag(stat, coding) {
  return '"' + [stat.ino, stat.size, stat.mtimeNs].map((n) => n.toString(36)).join('-') +
    (coding ? '-' + coding : '') + '"';
}

// Whether the request's conditions say the copy it has is the one we have.
function stillFresh(request, tag, modified) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) {
    return match.split(',').map((t) => t.trim().replace(/^W\//, ''))
      .some((t) => t === tag || t === '*');
  }
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(modified / 1000) * 1000 <= since;
}

const chunkBytes = 64 * 1024;

// Sends exactly `size` bytes of the file. One that is shortened or grown
// while it is sent ends the connection, before its last bytes, rather than
// end an answer whose length it announced wrong: the client sees a cut
// answer, and nothing after it is read as the next one.
async function sendBody(handle, size, response) {
  const buffer = Buffer.alloc(Math.min(chunkBytes, Math.max(size, 1)));
  let sent = 0;
  while (sent < size) {
    if (response.destroyed) return;
    const want = Math.min(buffer.length, size - sent);
    const { bytesRead } = await handle.read(buffer, 0, want, sent);
    const last = sent + bytesRead === size;
    if (bytesRead < want || (last && (await handle.stat()).size !== size)) {
      response.destroy();
      return;
    }
    const chunk = Buffer.from(buffer.subarray(0, bytesRead));
    sent += bytesRead;
    if (!response.write(chunk) && sent < size) {
      await new Promise((resolve) => {
        const done = () => {
          response.off('drain', done);
          response.off('close', done);
          resolve();
        };
        response.on('drain', done);
        response.on('close', done);
      });
    }
  }
  response.end();
}

async function serve(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    answer(response, 405, { Allow: 'GET, HEAD' });
    return;
  }
  const { file, status } = requestedFile(root, request);
  if (status) {
    answer(response, status);
    return;
  }
  const open = [];
  try {
    const found = await openInside(root, file);
    if (!found) {
      answer(response, 404);
      return;
    }
    open.push(found.handle);
    const copy = await compressedCopy(root, file, found.stat, request);
    if (copy) open.push(copy.handle);
    const sending = copy || found;
    const modified = Number(found.stat.mtimeMs);
    const tag = entityTag(sending.stat, copy && copy.coding);
    const headers = {
      ...everyAnswer,
      ETag: tag,
      'Last-Modified': new Date(modified).toUTCString(),
      Vary: 'Accept-Encoding',
      // Always asked again (the service worker keeps the page for offline),
      // which a 304 answers without the body; but the icon: the page's and
      // the manifest's are one file, fetched once, and an old icon for a
      // day does no harm.
      'Cache-Control': path.extname(file) === '.png' ? 'max-age=86400' : 'no-cache',
    };
    if (stillFresh(request, tag, modified)) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    const size = Number(sending.stat.size);
    response.writeHead(200, {
      ...headers,
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': size,
      ...(copy ? { 'Content-Encoding': copy.coding } : {}),
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    await sendBody(sending.handle, size, response);
  } catch (error) {
    answer(response, refusals[error.code] || 500);
  } finally {
    for (const handle of open) await handle.close().catch(() => {});
  }
}

function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error('serve.js: ' + error.message + '; ' + usage);
    process.exit(2);
  }
  if (!fs.existsSync(path.join(options.folder, 'index.html'))) {
    console.error('serve.js: ' + path.resolve(options.folder) + ' has no index.html; build the page first');
    process.exit(1);
  }
  const root = fs.realpathSync(path.resolve(options.folder));
  const server = http.createServer((request, response) => {
    serve(root, request, response).catch(() => answer(response, 500));
  });
  server.on('clientError', refuseUnparsed);
  server.on('error', (error) => {
    console.error('serve.js: ' + error.message);
    process.exit(1);
  });
  server.listen(options.port, options.host, () => {
    const address = server.address();
    const host = address.family === 'IPv6' ? '[' + address.address + ']' : address.address;
    console.log('Serving ' + options.folder + ' on http://' + host + ':' + address.port + '/');
  });
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
}

main();
