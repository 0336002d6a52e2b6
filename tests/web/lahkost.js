// SPDX-License-Identifier: MIT
// A benchmark, not a test: the page's first prompt after the page is asked
// for, cold (each load in a browser context of its own, its cache empty),
// in headless Chromium, and the bytes it transferred before it, as served:
// from a plain static server, from vandrola-server, and from vandrola-server
// with the browser's network throttled to a slow mobile link (DevTools'
// network emulation: 1.6 Mbit/s each way, 150 ms latency).
//
// node lahkost.js PAGE_DIR NODE_MODULES VANDROLA_SERVER [LOADS]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { spawn } = require('child_process');
const { chromium, spustiChromium } = require('./spolocne');

const [stranka, moduly, server] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const KOLKO = Number(process.argv[5] || 10);

// Any static server: each file as it is, nothing compressed, no validators.
function staticky() {
  const typy = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  const s = http.createServer((req, res) => {
    const p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const f = path.join(stranka, path.normalize(p === '/' ? '/index.html' : p));
    if (!f.startsWith(stranka) || !fs.existsSync(f) || !fs.statSync(f).isFile()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { 'Content-Type': typy[path.extname(f)] || 'application/octet-stream' });
    res.end(fs.readFileSync(f));
  });
  return new Promise((ok) => s.listen(0, '127.0.0.1', () => ok(s)));
}

function vandrolaServer(db) {
  const p = spawn(server, ['--listen', '127.0.0.1:0', '--db', db, '--web', stranka, '--rate', '0'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  return new Promise((ok, zle) => {
    let chyby = '';
    p.stderr.on('data', (d) => {
      chyby += d;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(chyby);
      if (m && !p.port) {
        p.port = Number(m[1]);
        ok(p);
      }
    });
    p.on('exit', () => zle(new Error('the server ended: ' + chyby)));
  });
}

// One cold load: ms to the first prompt, bytes before it. The prompt is
// timed by the page's own clock, from the navigation's start (when the
// browser asks for the page) to the moment the prompt is handed to the
// terminal; and, for comparison, by this script's clock from the command
// to navigate to the prompt seen through DevTools, which adds the protocol's
// own round trips.
async function nacitaj(browser, adresa, pomaly) {
  const k = await (browser.createBrowserContext || browser.createIncognitoBrowserContext).call(browser);
  const page = await k.newPage();
  await page.evaluateOnNewDocument(() => {
    let trieda;
    Object.defineProperty(globalThis, 'Terminal', {
      configurable: true,
      get: () => trieda,
      set(t) {
        trieda = t;
        const pis = t.prototype.write;
        const d = new TextDecoder();
        let text = '';
        t.prototype.write = function (b, ...r) {
          text += typeof b === 'string' ? b : d.decode(b, { stream: true });
          if (globalThis.vandrolaVyzva === undefined && text.includes("Ctrl-Pause'"))
            globalThis.vandrolaVyzva = performance.now();
          return pis.call(this, b, ...r);
        };
      },
    });
  });
  const cdp = await page.target().createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
  if (pomaly)
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false,
      latency: 150,
      downloadThroughput: 1.6e6 / 8,
      uploadThroughput: 1.6e6 / 8,
    });
  let bajty = 0;
  let vyzva = false;
  cdp.on('Network.loadingFinished', (e) => {
    if (!vyzva) bajty += e.encodedDataLength;
  });
  const od = Date.now();
  await page.goto(adresa, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => globalThis.vandrolaVyzva !== undefined, { polling: 5, timeout: 60000 });
  const zvonka = Date.now() - od;
  vyzva = true;
  const ms = await page.evaluate(() => globalThis.vandrolaVyzva);
  await k.close();
  return { ms, zvonka, bajty };
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  if (!chromium()) throw new Error('no Chromium (set VANDROLA_CHROMIUM)');
  const profil = fs.mkdtempSync(path.join(os.tmpdir(), 'vandrola-lahkost-'));
  const s = await staticky();
  const v = await vandrolaServer(path.join(profil, 'v.db'));
  const browser = await spustiChromium(moduly, path.join(profil, 'chromium'));
  try {
    for (const [co, adresa, pomaly] of [
      ['a static server', `http://127.0.0.1:${s.address().port}/`, false],
      ['vandrola-server', `http://127.0.0.1:${v.port}/`, false],
      ['vandrola-server, 1.6 Mbit/s and 150 ms', `http://127.0.0.1:${v.port}/`, true],
    ]) {
      const m = [];
      for (let i = 0; i < KOLKO; ++i) m.push(await nacitaj(browser, adresa, pomaly));
      const ms = m.map((x) => Math.round(x.ms));
      const zvonka = m.map((x) => x.zvonka);
      console.log(
        `${co}: first prompt median ${median(ms)} ms (${Math.min(...ms)}-${Math.max(...ms)}, ${KOLKO} cold loads;` +
          ` through DevTools ${median(zvonka)} ms, ${Math.min(...zvonka)}-${Math.max(...zvonka)}),` +
          ` ${Math.round(median(m.map((x) => x.bajty)) / 1000)} kB transferred before it`,
      );
    }
  } finally {
    await browser.close();
    s.close();
    v.kill();
    fs.rmSync(profil, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
