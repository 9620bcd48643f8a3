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

function serve(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(404).end();
    return;
  }
  fs.stat(file, (error, stat) => {
    if (error || !stat.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': stat.size,
      // Always asked again (the service worker keeps the page for offline).
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') response.end();
    else fs.createReadStream(file).pipe(response);
  });
}

function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error('serve.js: ' + error.message + '; usage: serve.js FOLDER [--port=N] [--host=H]');
    process.exit(2);
  }
  const root = path.resolve(options.folder);
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error('serve.js: ' + root + ' has no index.html; build the page first');
    process.exit(1);
  }
  const server = http.createServer((request, response) => serve(root, request, response));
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
