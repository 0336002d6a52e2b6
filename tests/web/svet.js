// SPDX-License-Identifier: MIT
// The page served by vandrola-server, in headless Chromium: a whole game
// played for the world's table and ranked there, two browsers finishing at
// once, the server stopped during a game (the browser's table keeps the
// result), and the world table's page whose link replays a game to the
// bytes of the console's replay.
//
// node svet.js PAGE_DIR NODE_MODULES BUILD ARTIFACTS
// BUILD: the tests' build, with server/vandrola-server, vandrola and
// tests/vandrola_hrac. Exit status 77: no browser or no server (skipped).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const { chromium, akoTerminal, over, rovnake, zlyhane, vystup, skoncil, ukazuje, napis, spustiChromium } = require(
  './spolocne',
);

const [stranka, moduly, build, artefakty] = process.argv.slice(2).map((p) => path.resolve(p));
const SERVER = path.join(build, 'server', 'vandrola-server');
const HRA = path.join(build, 'vandrola');
const HRAC = path.join(build, 'tests', 'vandrola_hrac');

// A server on a free port, serving the page; resolves once it listens.
function server(db) {
  const p = spawn(SERVER, ['--listen', '127.0.0.1:0', '--db', db, '--web', stranka, '--rate', '0'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  return new Promise((ok, zle) => {
    let chyby = '';
    const budik = setTimeout(() => zle(new Error('the server did not listen: ' + chyby)), 20000);
    p.stderr.on('data', (d) => {
      chyby += d;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(chyby);
      if (m && !p.port) {
        clearTimeout(budik);
        p.port = Number(m[1]);
        ok(p);
      }
    });
    p.on('exit', () => zle(new Error('the server ended: ' + chyby)));
  });
}
const zastav = (p) => new Promise((ok) => (p.exitCode !== null ? ok() : (p.once('exit', ok), p.kill('SIGTERM'))));

async function json(adresa, cesta) {
  const r = await fetch(adresa + cesta);
  return r.json();
}

// The page's game: its seed off its recording's head, once it has a ticket.
async function seed(page) {
  await ukazuje(page, "Ctrl-Pause'");
  const hlava = await page.evaluate(() => new TextDecoder().decode(Module.vandrola.riadky[0]));
  const m = /\nseed (\d+)\n/.exec(hlava);
  return m ? m[1] : null;
}
const vstup = (s, meno) => execFileSync(HRAC, [s, meno]);

async function main() {
  if (!chromium()) {
    console.log('SKIPPED: no Chromium on PATH (install chromium, or set VANDROLA_CHROMIUM)');
    process.exit(77);
  }
  for (const f of [SERVER, HRA, HRAC])
    if (!fs.existsSync(f)) {
      console.log(`SKIPPED: ${f} is not built (the tests' build makes it: cmake --workflow --preset testy)`);
      process.exit(77);
    }
  fs.mkdirSync(artefakty, { recursive: true });
  const profil = fs.mkdtempSync(path.join(os.tmpdir(), 'vandrola-svet-'));
  const db = path.join(profil, 'svet.db');
  let srv = await server(db);
  let adresa = `http://127.0.0.1:${srv.port}/`;
  const browser = await spustiChromium(moduly, profil + '/chromium');
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => over(false, 'no error in the page: ' + e.message));

    // A whole game for the world's table: the server's seed, the name
    // asked, the world table on the game's screen, the player ranked.
    const od = Date.now();
    await page.goto(adresa);
    const s1 = await seed(page);
    const prvaVyzva = Date.now() - od;
    over(s1 !== null, `the page's game is the server's (seed ${s1})`);
    await page.click('#terminal');
    await napis(page, vstup(s1, 'Svet1'));
    await skoncil(page);
    over((await page.evaluate(() => Module.vandrola.skoncil)) === 0, 'the game ended with status 0');
    const von = (await vystup(page)).toString('utf8');
    over(von.includes('ctené meno: ') && von.includes('     Svet1  za'), 'the name asked, and the world table shows it');
    let desat = (await json(adresa, 'api/v1/desat')).desat;
    over(desat.length === 1 && desat[0].meno === 'Svet1', 'the server ranked it');
    const odovzdanie = await page.evaluate(() =>
      performance
        .getEntriesByType('resource')
        .filter((e) => e.name.endsWith('/api/v1/vysledky') && e.initiatorType === 'fetch')
        .map((e) => e.duration),
    );
    over(
      (await page.evaluate(() => document.getElementById('stav').textContent)).indexOf('nie je dostupná') < 0,
      'no failure told',
    );

    // Two browsers finishing at once: both ranked.
    const kontext = () => (browser.createBrowserContext || browser.createIncognitoBrowserContext).call(browser);
    const ine = [await kontext(), await kontext()];
    const dve = await Promise.all(ine.map((k) => k.newPage()));
    await Promise.all(dve.map((p) => p.goto(adresa)));
    const seedy = await Promise.all(dve.map(seed));
    await Promise.all(dve.map((p, i) => napis(p, vstup(seedy[i], 'Svet' + (i + 2)))));
    await Promise.all(dve.map((p) => skoncil(p)));
    desat = (await json(adresa, 'api/v1/desat')).desat.map((v) => v.meno);
    over(desat.includes('Svet2') && desat.includes('Svet3'), `two browsers finishing at once are both ranked (${desat})`);
    await Promise.all(ine.map((k) => k.close()));

    // The server stopped during a game: the page says so in one line, and
    // the browser's own table takes the result; the recording stays.
    await page.goto(adresa);
    const s4 = await seed(page);
    const riadky = vstup(s4, 'Svet4').toString('utf8').split('\n');
    await page.click('#terminal');
    await napis(page, Buffer.from(riadky.slice(0, -4).join('\n') + '\n'));
    await zastav(srv);
    await napis(page, Buffer.from(riadky.slice(-4).join('\n')));
    await skoncil(page);
    const stav = await page.evaluate(() => document.getElementById('stav').textContent);
    over(stav.startsWith('Svetová tabuľka nie je dostupná ('), `the page says so: "${stav}"`);
    const v = await page.evaluate(async () => Array.from((await Module.vandrola.tabulka.ulozena()) || []));
    over(Buffer.from(v).subarray(0, 5).toString('latin1') === 'Svet4', "the browser's table keeps the result");
    over(
      await page.evaluate(() => !document.getElementById('stiahni-nahravku').hidden),
      'the finished recording can be downloaded',
    );

    // The world table's page, again served: each game's link replays it to
    // the screen the console's replay of its recording shows.
    srv = await server(db);
    adresa = `http://127.0.0.1:${srv.port}/`;
    await page.goto(adresa + 'svet.html');
    await page.waitForSelector('#vysledky tbody tr a');
    const prvy = await page.evaluate(() => {
      const r = document.querySelector('#vysledky tbody tr');
      return { bunky: [...r.cells].map((c) => c.textContent), odkaz: r.querySelector('a').href };
    });
    const v1 = (await json(adresa, 'api/v1/vysledky?kolko=1')).vysledky[0];
    over(
      prvy.bunky[0] === '1.' && prvy.bunky[1] === v1.meno && prvy.bunky[2] === String(v1.dni) && prvy.bunky[3] === String(v1.penazi) && /\d{4}/.test(prvy.bunky[4]),
      `the world table's page lists rank, name, days, money and date (${prvy.bunky.join(' | ')})`,
    );
    await page.screenshot({ path: path.join(artefakty, 'svet.png') });
    const nahravka = path.join(profil, 'prvy.vandrola');
    fs.writeFileSync(nahravka, Buffer.from(await (await fetch(adresa + `api/v1/vysledky/${v1.id}/nahravka`)).arrayBuffer()));
    const natyvna = execFileSync(HRA, ['--replay', nahravka, '--speed', '0']);
    await page.goto(prvy.odkaz + '&speed=0');
    await skoncil(page);
    rovnake(await vystup(page), akoTerminal(natyvna), "a world table's link replays the game to the console replay's bytes");

    console.log(
      `measured: first prompt ${prvaVyzva} ms after the page was asked for;` +
        ` a submission's round trip ${odovzdanie.map((d) => d.toFixed(1) + ' ms').join(', ')}`,
    );
  } finally {
    await browser.close();
    await zastav(srv);
    fs.rmSync(profil, { recursive: true, force: true });
  }
  console.log(`svet: ${zlyhane() === 0 ? 'passed' : zlyhane() + ' failed'}`);
  process.exit(zlyhane() === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log('FAILED: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
