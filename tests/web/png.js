// Reads the native program's indexed PNG snapshot into RGBA bytes, as a
// canvas gives them, through its own palette: nothing but node's zlib.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

function readIndexedPng(file) {
  const data = fs.readFileSync(file);
  if (data.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') throw new Error(file + ': not a PNG');
  let width = 0;
  let height = 0;
  let depth = 0;
  let palette = null;
  const compressed = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.subarray(at + 4, at + 8).toString('latin1');
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      if (body[9] !== 3 || body[12] !== 0) throw new Error(file + ': not an indexed, plain PNG');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    at += 12 + length;
  }
  if (!palette || ![1, 2, 4, 8].includes(depth)) throw new Error(file + ': unexpected layout');
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const stride = Math.ceil((width * depth) / 8);
  const rows = Buffer.alloc(stride * height);
  // Filters work on whole bytes, the pixel being under one byte here.
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; ++x) {
      const left = x > 0 ? out[x - 1] : 0;
      const up = above[x];
      const upLeft = x > 0 ? above[x - 1] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      if (predictor === undefined) throw new Error(file + ': filter ' + filter);
      out[x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  const perByte = 8 / depth;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const byte = rows[y * stride + Math.floor(x / perByte)];
      const shift = 8 - depth * (1 + (x % perByte));
      const index = (byte >> shift) & ((1 << depth) - 1);
      rgba.set([palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2], 255],
        (y * width + x) * 4);
    }
  }
  return { width, height, rgba };
}

module.exports = { readIndexedPng };
