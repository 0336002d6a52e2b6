// SPDX-License-Identifier: MIT
// The page in headless Chromium, played as a player plays it: a whole game
// typed key by key and checked byte for byte against the program's own
// recording, the table downloaded, kept over a reload, loaded from a file
// and shared by two tabs finishing at once while another page holds its
// lock, Backspace, Ctrl-W, Tab and Ctrl-D, a phone's screen and a screen reader.
//
// node prehliadac.js PAGE_DIR NODE_MODULES RECORDINGS ARTIFACTS
// Exit status 77: no browser here (skipped).
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const [stranka, moduly, nahravky, artefakty] = process.argv.slice(2).map((p) => path.resolve(p));
const { ZMAZ, ovladace, chromium, akoTerminal, over, rovnake, zlyhane, vystup, caka, skoncil, ukazuje, napis, spustiChromium, skonci } = require(
  './spolocne',
);

function server() {
  const typy = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.css': 'text/css',
    '.wasm': 'application/wasm',
  };
  const s = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (p === '/') p = '/index.html';
    if (p === '/test/nahravka') {
      // A recording made by the console game, served by this site.
      res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      return res.end(fs.readFileSync(path.join(nahravky, '..', 'nahravka', 'cela-hra-v1.vandrola')));
    }
    const f = path.join(stranka, path.normalize(p));
    if (!f.startsWith(stranka + path.sep)) {
      res.writeHead(404);
      return res.end();
    }
    fs.readFile(f, (e, d) => {
      if (e) {
        res.writeHead(404);
        return res.end();
      }
      res.writeHead(200, { 'Content-Type': typy[path.extname(f)] || 'application/octet-stream' });
      res.end(d);
    });
  });
  return new Promise((ok) => s.listen(0, '127.0.0.1', () => ok(s)));
}

// A whole game, `vstup` typed into a page just loaded from `url`, to its end.
async function celaHra(page, url, vstup) {
  await page.goto(url);
  await ukazuje(page, "Ctrl-Pause'");
  await page.click('#terminal');
  await napis(page, vstup);
  await skoncil(page);
}

const ulozene = async (page) => {
  const b = await page.evaluate(async () => {
    const t = await Module.vandrola.tabulka.ulozena();
    return t && Array.from(t);
  });
  return b ? Buffer.from(b) : Buffer.alloc(0);
};
// Every tab of the site shares the one table; this takes it away.
const vymaz = (page) =>
  page.evaluate(
    () =>
      new Promise((ok, zle) => {
        const r = indexedDB.open('vandrola'); // at whatever version the page made it
        r.onupgradeneeded = () => r.result.createObjectStore('tabulka');
        r.onsuccess = () => {
          const t = r.result.transaction('tabulka', 'readwrite');
          t.objectStore('tabulka').clear();
          t.oncomplete = () => {
            r.result.close();
            ok();
          };
          t.onerror = () => zle(t.error);
        };
        r.onerror = () => zle(r.error);
      }),
  );

// The games in progress the page keeps: the address each was played at,
// whether it was left at a prompt, and how many answers it holds.
const rozohrane = (page) =>
  page.evaluate(
    () =>
      new Promise((ok) => {
        const r = indexedDB.open('vandrola');
        r.onsuccess = () => {
          const q = r.result.transaction('rozohrane').objectStore('rozohrane').getAll();
          q.onsuccess = () =>
            ok(
              q.result.map((z) => ({
                adresa: z.adresa,
                odisla: z.odisla,
                vstupy: new TextDecoder().decode(z.nahravka).split('\nv ').length - 1,
              })),
            );
        };
      }),
  );

async function ctrlD(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyD');
  await page.keyboard.up('Control');
}

async function stiahni(page, cdp, dir, odkaz = '#stiahni', meno = 'desat.txt') {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  await page.click(odkaz);
  const subor = path.join(dir, meno);
  for (let i = 0; i < 200 && !fs.existsSync(subor); ++i) await new Promise((r) => setTimeout(r, 50));
  return fs.existsSync(subor) ? fs.readFileSync(subor) : Buffer.alloc(0);
}

// Share of the picture's pixels that differ from its commonest colour.
async function nakreslene(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const pocet = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const k = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      pocet.set(k, (pocet.get(k) || 0) + 1);
    }
    return 1 - Math.max(...pocet.values()) / (d.length / 4);
  }, png.toString('base64'));
}

async function main() {
  const exe = chromium();
  if (!exe) {
    console.log('SKIPPED: no Chromium on PATH (install chromium, or set VANDROLA_CHROMIUM)');
    process.exit(77);
  }
  const nahravka = (m) => fs.readFileSync(path.join(nahravky, m));
  fs.mkdirSync(artefakty, { recursive: true });
  const profil = fs.mkdtempSync(path.join(os.tmpdir(), 'vandrola-chromium-'));
  const srv = await server();
  const adresa = `http://127.0.0.1:${srv.address().port}/`;
  let browser = null;
  try {
    browser = await spustiChromium(moduly, profil);
    const cdp = await browser.target().createCDPSession();
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 620 });
    page.on('pageerror', (e) => over(false, 'no error in the page: ' + e.message));

    // A whole game, typed with Backspace in every answer, from an empty table.
    const od = Date.now();
    await page.goto(adresa + '?seed=1009');
    await ukazuje(page, "Ctrl-Pause'");
    const prvaVyzva = Date.now() - od;
    await page.click('#terminal');
    await napis(page, nahravka('cela-hra.vstup'));
    await skoncil(page);
    rovnake(await vystup(page), akoTerminal(nahravka('cela-hra.von')), 'a whole game, the bytes of the program');
    over((await page.evaluate(() => Module.vandrola.skoncil)) === 0, 'the game ended with status 0');
    const obrazok = path.join(artefakty, 'tabulka.png');
    await (await page.$('main')).screenshot({ path: obrazok });
    const podiel = await nakreslene(page, fs.readFileSync(obrazok));
    over(podiel > 0.01, `the screenshot of the table is not blank (${(podiel * 100).toFixed(1)}% drawn)`);
    const tabulka = nahravka('cela-hra.desat');
    rovnake(await stiahni(page, cdp, path.join(profil, 'stiahnute')), tabulka, 'the downloaded desat.txt');
    // Its recording, downloaded: the console's format, the input as typed.
    const zaznam = await stiahni(page, cdp, path.join(profil, 'nahravka'), '#stiahni-nahravku', 'vandrola.nahravka');
    const hlava = 'vandrola-nahravka 1\nseed 1009\nterminal 1\npravidla 1\n';
    over(zaznam.toString('latin1').startsWith(hlava), "the page's recording has the console's header");
    const napisane = zaznam
      .toString('latin1')
      .split('\n')
      .filter((r) => r.startsWith('v '))
      .map((r) => Buffer.from(r.split(' ')[2], 'hex'));
    rovnake(Buffer.concat(napisane), nahravka('cela-hra.vstup'), "the page's recording holds the answers as typed");

    // The same game in English, chosen by the address and kept by the
    // browser: the console's English bytes, its recording headed by its
    // language, and the page's own lines and labels in English too.
    await vymaz(page);
    await celaHra(page, adresa + '?seed=1009&lang=en', nahravka('cela-hra-en.vstup'));
    rovnake(await vystup(page), akoTerminal(nahravka('cela-hra-en.von')), 'an English game, the bytes of the program');
    const anglicka = await page.evaluate(() => Module.vandrola.riadky.map((b) => new TextDecoder('latin1').decode(b)).join(''));
    over(anglicka.startsWith('vandrola-nahravka 1\nseed 1009\nterminal 1\npravidla 1\njazyk en\n'), 'an English recording names its language');
    const po = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      odkaz: document.getElementById('jazyk').textContent,
      znova: [...document.querySelectorAll('#stav a')].map((a) => a.textContent),
    }));
    over(
      po.lang === 'en' && po.odkaz === 'Slovensky' && po.znova.includes('Play again'),
      `the page speaks English with the game (${JSON.stringify(po)})`,
    );
    await page.goto(adresa + '?scores');
    await ukazuje(page, 'THE TEN FASTEST TRAVELLERS');
    await page.goto(adresa + '?replay=stranka.css&speed=0');
    await skoncil(page);
    const zlaEn = await page.evaluate(() => document.getElementById('stav').textContent);
    over(zlaEn.startsWith("The recording can't be played back"), `the page's line in English, kept ("${zlaEn}")`);
    await Promise.all([page.waitForNavigation(), page.click('#jazyk')]);
    over(new URL(page.url()).searchParams.get('lang') === 'sk', `the control asks for Slovak (${page.url()})`);
    await page.goto(adresa + '?scores');
    await ukazuje(page, 'DESAŤ NAJLEPŠ');
    await vymaz(page);
    await celaHra(page, adresa + '?seed=1009', nahravka('cela-hra.vstup'));

    // A console recording replays in the page at once, to the screen the
    // console's replay shows, and leaves the table alone.
    await page.goto(adresa + '?replay=test/nahravka&speed=0');
    await skoncil(page);
    rovnake(await vystup(page), akoTerminal(nahravka('cela-hra.von')), 'a console recording replayed in the page');
    rovnake(await ulozene(page), tabulka, 'a replay leaves the table alone');
    over(
      await page.evaluate(() => document.querySelector('#rychlost button[data-rychlost="0"]').getAttribute('aria-pressed') === 'true'),
      'the replay runs at the speed the address asks for',
    );
    over(
      await page.evaluate(() => !document.getElementById('rychlost').hidden && document.getElementById('stiahni-nahravku').hidden),
      'a replay shows its speed buttons and nothing to download',
    );

    // A reload keeps it; --scores shows it as the program does on a terminal.
    await page.reload();
    await ukazuje(page, "Ctrl-Pause'");
    rovnake(await ulozene(page), tabulka, 'the table after a reload');
    await page.goto(adresa + '?scores');
    await skoncil(page);
    rovnake(await vystup(page), Buffer.concat([ZMAZ, nahravka('skore.von')]), '?scores');

    // What is not a recording is told in the page's own language.
    await page.goto(adresa + '?replay=stranka.css&speed=0');
    await skoncil(page);
    const zla = await page.evaluate(() => document.getElementById('stav').textContent);
    over(
      zla.startsWith('Nahrávka sa nedá prehrať: nie je to nahrávka tejto hry, alebo je poškodená.'),
      `a file that is not a recording is told in Slovak ("${zla}")`,
    );

    // Ctrl-D hands over a line without its end, and on an empty line ends the game.
    await page.goto(adresa + '?seed=1009');
    await ukazuje(page, "Ctrl-Pause'");
    await page.click('#terminal');
    await page.keyboard.press('Enter');
    await ukazuje(page, 'vezmeš? > ');
    await page.keyboard.type('50');
    await ctrlD(page);
    await new Promise((r) => setTimeout(r, 200));
    over((await page.evaluate(() => Module.vandrola.skoncil)) === null, 'Ctrl-D after text does not end the game');
    await ctrlD(page);
    await skoncil(page, 10000);
    rovnake(await vystup(page), akoTerminal(nahravka('ctrl-d.von')), 'Ctrl-D, the bytes of the program');
    const dalej = await page.evaluate(() => {
      const a = [...document.querySelectorAll('#stav a')].find((a) => a.textContent === 'Pokračovať v hre');
      return a ? a.href : null;
    });
    over(/\?pokracuj=\w+$/.test(dalej || ''), `a game left with Ctrl-D links to playing it on (${dalej})`);
    await page.goto(dalej);
    await ukazuje(page, 'vezmeš? > ');
    over(
      (await rozohrane(page)).some((z) => z.adresa === '?seed=1009' && z.vstupy === 2),
      'and its link plays it on, its two answers read again',
    );
    await ctrlD(page); // left again
    await skoncil(page, 10000);

    // A game in progress survives a reload and a closed tab: played on at
    // once to the screen it was left at, it ends with the bytes of the game
    // played straight through, and is kept no more.
    await vymaz(page);
    {
      const cela = nahravka('cela-hra.vstup').toString('utf8').split('\n');
      cela.pop();
      const kus = (od, po) => Buffer.from(cela.slice(od, po).join('\n') + '\n');
      const tretina = Math.floor(cela.length / 3);
      // Until the storage holds every answer read so far.
      const ulozena = (p) =>
        p.waitForFunction(
          async () => {
            const v = Module.vandrola.riadky.map((r) => new TextDecoder().decode(r)).join('').split('\nv ').length - 1;
            const r = await new Promise((ok) => {
              const q = indexedDB.open('vandrola');
              q.onsuccess = () => {
                const g = q.result.transaction('rozohrane').objectStore('rozohrane').getAll();
                g.onsuccess = () => ok(g.result);
              };
            });
            const t = (z) => new TextDecoder().decode(z.nahravka);
            return r.some((z) => z.adresa === '?seed=1009' && !z.odisla && t(z).split('\nv ').length - 1 === v);
          },
          { timeout: 120000, polling: 100 },
        );
      let hra = await browser.newPage();
      await hra.goto(adresa + '?seed=1009');
      await ukazuje(hra, "Ctrl-Pause'");
      await napis(hra, kus(0, tretina));
      await ulozena(hra);
      const pred = (await vystup(hra)).length;
      await hra.reload();
      await caka(hra, 'the game played on', (n) => window.Module?.vandrola && Module.vandrola.vystup().length >= n, 120000, pred);
      const znova = await vystup(hra);
      await napis(hra, kus(tretina, 2 * tretina));
      await ulozena(hra);
      await hra.close();
      hra = await browser.newPage();
      await hra.goto(adresa + '?seed=1009');
      await napis(hra, kus(2 * tretina));
      await skoncil(hra);
      rovnake(znova.subarray(0, pred), akoTerminal(nahravka('cela-hra.von')).subarray(0, pred), 'a game reloaded: its screen again at once');
      rovnake(await vystup(hra), akoTerminal(nahravka('cela-hra.von')), 'a game reloaded and its tab closed ends with the bytes of the game played straight');
      let zostala = true;
      for (let i = 0; i < 1200 && zostala; ++i) { // bounded: 120 s
        zostala = (await rozohrane(hra)).some((z) => z.adresa === '?seed=1009' && !z.odisla);
        if (zostala) await new Promise((ok) => setTimeout(ok, 100));
      }
      over(!zostala, 'a game played to its end is kept no more');
      await hra.close();
    }

    // A loaded file is read as the game reads any file: a short one gets
    // the default records after its own.
    await vymaz(page);
    const kratky = path.join(profil, 'kratky.txt');
    fs.writeFileSync(kratky, tabulka.subarray(0, 15));
    await (await page.$('#subor')).uploadFile(kratky);
    await page.waitForFunction(() => document.getElementById('stav').textContent.includes('načítaná'), {
      timeout: 120000,
    });
    rovnake(await ulozene(page), tabulka, 'a loaded 15-byte desat.txt');

    // A browser whose storage is full plays on, and the line under the
    // terminal says that the game is no longer kept.
    {
      const plna = await browser.newPage();
      await plna.evaluateOnNewDocument(() => {
        IDBObjectStore.prototype.put = function () {
          throw new DOMException('the quota is spent', 'QuotaExceededError');
        };
      });
      await plna.goto(adresa + '?seed=1009');
      await ukazuje(plna, "Ctrl-Pause'");
      await plna.click('#terminal');
      await napis(plna, Buffer.from('\n'));
      await plna.waitForFunction(() => document.getElementById('stav').textContent !== '', { timeout: 120000 });
      const t = await plna.evaluate(() => document.getElementById('stav').textContent);
      over(
        t === 'Úložisko prehliadača je plné: hra sa hrá ďalej, ale neukladá sa, po zatvorení stránky sa v nej nedá pokračovať.',
        `a full storage is said on the line ("${t}")`,
      );
      await ukazuje(plna, 'Koľko si vezmeš');
      await plna.close();
    }

    // Two tabs finishing at once, while a helper page holds the table's
    // lock: both saves wait for it, each takes it alone and reads the table
    // afresh, so both entries are kept. The names are typed as on a
    // terminal: Ctrl-W erases a word, Tab is part of the line.
    await vymaz(page);
    const druha = await browser.newPage();
    const tabs = [page, druha];
    await Promise.all(tabs.map((p) => p.goto(adresa + '?seed=1009')));
    await Promise.all(tabs.map((p) => ukazuje(p, "Ctrl-Pause'")));
    const riadky = nahravka('cela-hra.vstup').toString('utf8').split('\n');
    const meno = riadky.indexOf('Ľudo');
    const pred = Buffer.from(riadky.slice(0, meno).join('\n') + '\n');
    // No click: a tab in the background draws nothing to click on; the
    // terminal has the focus since the page loaded.
    await Promise.all(tabs.map((p) => napis(p, pred)));
    await Promise.all(tabs.map((p) => ukazuje(p, 'ctené meno: ')));
    const pomocnik = await browser.newPage();
    await pomocnik.goto(adresa + 'stranka.css');
    await pomocnik.evaluate(
      () =>
        new Promise((ok) =>
          navigator.locks.request('vandrola/desat.txt', { mode: 'exclusive' }, () => {
            ok();
            return new Promise((r) => (window.pusti = r));
          }),
        ),
    );
    const ctrl = async (p, kluc) => {
      await p.keyboard.down('Control');
      await p.keyboard.press(kluc);
      await p.keyboard.up('Control');
    };
    await page.keyboard.type('xx yy');
    await ctrl(page, 'KeyW');
    await ctrl(page, 'KeyW');
    await page.keyboard.type('Prvy\n\n');
    await druha.keyboard.type('Dru');
    await druha.keyboard.press('Tab');
    await druha.keyboard.type('hy\n\n');
    await pomocnik.waitForFunction(
      async () => (await navigator.locks.query()).pending.filter((z) => z.mode === 'exclusive').length >= 2,
      { timeout: 120000, polling: 50 },
    );
    const cakaju = await Promise.all(tabs.map((p) => p.evaluate(() => Module.vandrola.skoncil)));
    over(cakaju.every((k) => k === null), 'both saves wait for the lock another page holds');
    await pomocnik.evaluate(() => window.pusti());
    await Promise.all(tabs.map((p) => skoncil(p)));
    const spolu = await ulozene(page);
    const v = new Set([0, 1].map((r) => spolu.subarray(r * 15, r * 15 + 10).toString('latin1').replace(/\0+$/, '')));
    over(v.has('Prvy') && v.has('Dru?hy'), `two tabs finishing at once keep both entries, Tab kept and Ctrl-W done (${[...v].join(', ')})`);

    // After the end nothing typed is echoed; the links say what they do.
    const kurzor = () => page.evaluate(() => [Module.vandrola.term.buffer.active.cursorX, Module.vandrola.term.buffer.active.cursorY]);
    const predtym = await kurzor();
    await page.keyboard.type('abc');
    await new Promise((r) => setTimeout(r, 200));
    over(JSON.stringify(await kurzor()) === JSON.stringify(predtym), 'nothing typed after the end is echoed');
    const odkazy = await page.evaluate(() =>
      [...document.querySelectorAll('#stav a')].map((a) => [a.textContent, new URL(a.href).search]),
    );
    over(
      JSON.stringify(odkazy) === JSON.stringify([['Hrať znova', ''], ['Tá istá hra ešte raz', '?seed=1009']]),
      `a new game and the same game again (${JSON.stringify(odkazy)})`,
    );
    await pomocnik.close();
    await druha.close();

    // A phone: the 80 columns fit its width, a touch brings up the keyboard.
    const telefon = await browser.newPage();
    await telefon.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await telefon.goto(adresa + '?seed=1009');
    await ukazuje(telefon, "Ctrl-Pause'");
    const miera = await telefon.evaluate(() => {
      const r = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
      return { vlavo: r.left, vpravo: r.right, stlpce: Module.vandrola.term.cols, siroka: document.documentElement.scrollWidth };
    });
    over(
      miera.stlpce === 80 && miera.vlavo >= 0 && miera.vpravo <= 390 && miera.siroka <= 390,
      `on a 390-pixel phone the terminal fits (${JSON.stringify(miera)})`,
    );
    await telefon.tap('#terminal');
    over(
      await telefon.evaluate(() => document.activeElement && document.activeElement.classList.contains('xterm-helper-textarea')),
      'a touch on the terminal focuses its input, which brings up the keyboard',
    );
    await telefon.screenshot({ path: path.join(artefakty, 'telefon.png') });
    await ovladace(telefon, 'the page on a 390-pixel phone');
    // Held sideways: the 25 rows fit its height too.
    await telefon.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await new Promise((ok) => setTimeout(ok, 300));
    const bokom = await telefon.evaluate(() => {
      const r = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
      return { hore: r.top, dole: r.bottom, vlavo: r.left, vpravo: r.right };
    });
    over(
      bokom.hore >= 0 && bokom.dole <= 390 && bokom.vlavo >= 0 && bokom.vpravo <= 844,
      `on a phone held sideways the whole terminal is in the window (${JSON.stringify(bokom)})`,
    );
    await telefon.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });

    // A screen reader: the terminal's own mode behind a visible toggle.
    await telefon.click('#citacka');
    over(
      await telefon.evaluate(
        () => document.getElementById('citacka').getAttribute('aria-pressed') === 'true' && !!document.querySelector('.xterm-accessibility'),
      ),
      "the screen-reader toggle turns on the terminal's screen-reader mode",
    );
    await telefon.click('#citacka');
    over(
      await telefon.evaluate(() => document.documentElement.lang === 'sk' && !!document.getElementById('terminal').getAttribute('aria-label')),
      'the page has a language and the terminal a label',
    );
    await telefon.close();

    const wasm = fs.statSync(path.join(stranka, 'vandrola.wasm')).size;
    console.log(`measured: vandrola.wasm ${wasm} bytes; first prompt ${prvaVyzva} ms after the page was asked for`);
  } finally {
    if (browser) await browser.close();
    srv.close();
    fs.rmSync(profil, { recursive: true, force: true });
  }
  console.log(`prehliadac: ${zlyhane() === 0 ? 'passed' : zlyhane() + ' failed'}`);
  process.exit(zlyhane() === 0 ? 0 : 1);
}

main().catch(skonci);
