// SPDX-License-Identifier: MIT
// node komprimuj.js FILE...: each file compressed once, as a server sends
// it to a client that takes it, beside the file: FILE.gz and FILE.br, at
// their best levels. Each is written whole under a temporary name first,
// so that a server never sends one half written.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

for (const f of process.argv.slice(2)) {
  const b = fs.readFileSync(f);
  const vystupy = [
    ['.gz', zlib.gzipSync(b, { level: 9 })],
    [
      '.br',
      zlib.brotliCompressSync(b, {
        params: {
          [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: b.length,
        },
      }),
    ],
  ];
  for (const [pripona, data] of vystupy) {
    fs.writeFileSync(f + pripona + '.tmp', data);
    fs.renameSync(f + pripona + '.tmp', f + pripona);
  }
}
