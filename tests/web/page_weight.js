// The whole page, every file of its folder (not the build's compressed
// copies beside them), compressed as a server would send it (gzip at its
// best), at most 150 KB.
//   node page_weight.js FOLDER
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const limit = 150 * 1000;
const folder = process.argv[2];
if (!fs.existsSync(path.join(folder, 'index.html'))) {
  console.log('the page is not built in ' + folder + ': skipped');
  process.exit(77);
}
let total = 0;
const sizes = [];
for (const name of fs.readdirSync(folder).sort()) {
  const file = path.join(folder, name);
  if (!fs.statSync(file).isFile() || /\.(gz|br)$/.test(name)) continue;
  const size = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  sizes.push(name + ' ' + (size / 1000).toFixed(1));
  total += size;
}
console.log('the page weighs ' + (total / 1000).toFixed(1) + ' KB compressed (' + sizes.join(', ') +
  '), at most ' + limit / 1000 + ' KB');
process.exit(total <= limit ? 0 : 1);
