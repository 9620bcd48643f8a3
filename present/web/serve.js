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
const { pipeline } = require('stream');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
};

function parseArguments(argv) {
  const options = { folder: null, port: 8000, host: '127.0.0.1' };
  for (const argument of argv) {
    const port = /^--port=(\d{1,5})$/.exec(argument);
    const host = /^--host=(.+)$/.exec(argument);
    if (port && Number(port[1]) <= 65535) options.port = Number(port[1]);
    else if (host) options.host = host[1];
    else if (!argument.startsWith('--') && options.folder === null) options.folder = argument;
    else throw new Error('unexpected argument ' + JSON.stringify(argument));
  }
  if (options.folder === null) throw new Error('no folder given');
  return options;
}

// Sent with every answer: no guessing of types, and the page's own policy
// (index.html carries it too, for other hosts).
const contentPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; " +
  "object-src 'none'; base-uri 'none'";
const everyAnswer = {
  'X-Content-Type-Options': 'nosniff',
  'Content-Security-Policy': contentPolicy,
};

function answer(response, status, headers = {}, text = null) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, { ...everyAnswer, 'Content-Type': 'text/plain', ...headers });
  response.end(text === null ? http.STATUS_CODES[status] + '\n' : text);
}

// The file a request names, or the status that refuses it.
function requestedFile(root, request) {
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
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

const refusals = { ENOENT: 404, ENOTDIR: 404, ELOOP: 404, EISDIR: 404, EACCES: 403, EPERM: 403 };

// Opened once and read from that handle: a file renamed or removed after it
// was found is still the one served, whole, or not found at all.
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
  let handle = null;
  try {
    // Links are followed only to files in the folder.
    if (!within(root, await fs.promises.realpath(file))) {
      answer(response, 404);
      return;
    }
    handle = await fs.promises.open(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
    const stat = await handle.stat();
    if (!stat.isFile()) {
      answer(response, 404);
      return;
    }
    response.writeHead(200, {
      ...everyAnswer,
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': stat.size,
      // Always asked again (the service worker keeps the page for offline),
      // but the icon: the page's and the manifest's are one file, fetched
      // once, and an old icon for a day does no harm.
      'Cache-Control': path.extname(file) === '.png' ? 'max-age=86400' : 'no-cache',
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    if (stat.size === 0) {
      response.end();
      return;
    }
    // At most the length announced; a read that fails cuts the answer short.
    const stream = handle.createReadStream({ start: 0, end: stat.size - 1 });
    handle = null;  // the stream closes it
    pipeline(stream, response, () => {});
  } catch (error) {
    answer(response, refusals[error.code] || 500);
  } finally {
    if (handle) await handle.close().catch(() => {});
  }
}

function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error('serve.js: ' + error.message + '; usage: serve.js FOLDER [--port=N] [--host=H]');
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
