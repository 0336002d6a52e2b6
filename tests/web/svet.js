// SPDX-License-Identifier: MIT
// The page served by vandrola-server, in headless Chromium: a whole game
// played for the world's table and ranked there, with its own link to the
// result; two browsers finishing at once (one with no name); a health check
// that fails once, one that is late and one that fails for good, through a
// proxy; the server stopped during a game (the browser's table keeps the
// result, the game is kept and handed over at the next visit); and the
// world table's page, readable and touchable, whose link replays a game to
// the bytes of the console's replay.
//
// node svet.js PAGE_DIR NODE_MODULES BUILD ARTIFACTS
// BUILD: the tests' build, with server/vandrola-server, vandrola and
// tests/vandrola_hrac. Exit status 77: no browser or no server (skipped).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { spawn, execFileSync } = require('child_process');
const { ovladace, chromium, akoTerminal, over, rovnake, zlyhane, vystup, caka, skoncil, ukazuje, napis, spustiChromium, skonci } =
  require('./spolocne');

const [stranka, moduly, build, artefakty] = process.argv.slice(2).map((p) => path.resolve(p));
const SERVER = path.join(build, 'server', 'vandrola-server');
const HRA = path.join(build, 'vandrola');
const HRAC = path.join(build, 'tests', 'vandrola_hrac');

// A server on a free port (or on `port`), serving the page; resolves once
// it listens.
function server(db, port = 0) {
  const p = spawn(SERVER, ['--listen', '127.0.0.1:' + port, '--db', db, '--web', stranka, '--rate', '0'], {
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
// A proxy in front of the server at `port`: `zasah` may answer a request
// itself (true), or hold it back a while before it goes on.
function proxy(port, zasah) {
  const p = http.createServer(async (req, res) => {
    if (await zasah(req, res)) return;
    const q = http.request({ host: '127.0.0.1', port, path: req.url, method: req.method, headers: req.headers }, (r) => {
      res.writeHead(r.statusCode, r.headers);
      r.pipe(res);
    });
    q.on('error', () => res.destroy());
    req.pipe(q);
  });
  return new Promise((ok) => p.listen(0, '127.0.0.1', () => ok(p)));
}
const zdravie = (req) => req.url.endsWith('/api/v1/zdravie');

// The page's world games kept in its storage.
const odlozene = (page) =>
  page.evaluate(
    () =>
      new Promise((ok) => {
        const r = indexedDB.open('vandrola');
        r.onsuccess = () => {
          const d = r.result;
          if (!d.objectStoreNames.contains('odlozene')) return ok(0);
          const q = d.transaction('odlozene').objectStore('odlozene').count();
          q.onsuccess = () => ok(q.result);
        };
        r.onerror = () => ok(-1);
      }),
  );
const stavStrany = (page) => page.evaluate(() => document.getElementById('stav').textContent);
const svetova = (page) => page.evaluate(() => Module.arguments.includes('--server'));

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
// A world game begun on `page` at `adresa` and played halfway: its answers
// (a line each) and how many were typed.
async function do_polovice(page, adresa, meno) {
  await page.goto(adresa);
  const s = await seed(page);
  const riadky = vstup(s, meno).toString('utf8').split('\n');
  riadky.pop();
  const pol = Math.floor(riadky.length / 2);
  await page.click('#terminal');
  await napis(page, Buffer.from(riadky.slice(0, pol).join('\n') + '\n'));
  return { riadky, pol };
}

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
  let srv = null;
  let browser = null;
  const proxy_ = [];
  try {
    srv = await server(db);
    let adresa = `http://127.0.0.1:${srv.port}/`;
    browser = await spustiChromium(moduly, profil + '/chromium');
    const page = await browser.newPage();
    page.on('pageerror', (e) => over(false, 'no error in the page: ' + e.message));

    // A whole game for the world's table: the server's seed, the name
    // asked, the world table on the game's screen, the player ranked.
    const od = Date.now();
    await page.goto(adresa);
    const s1 = await seed(page);
    const prvaVyzva = Date.now() - od;
    over(s1 !== null, `the page's game is the server's (seed ${s1})`);
    // A page merely opened is no game being played: nothing goes live
    // before its first answer (its batches go a second apart).
    await new Promise((ok) => setTimeout(ok, 2500));
    const zivo = await page.evaluate(
      () => performance.getEntriesByType('resource').filter((e) => e.name.includes('/api/v1/zive')).length,
    );
    over(zivo === 0, `a page merely opened sends nothing live (${zivo} batches)`);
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
    over((await stavStrany(page)).indexOf('nie je dostupná') < 0, 'no failure told');
    const listky = (p) =>
      p.evaluate(() => performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/api/v1/hry')).length);
    over((await listky(page)) === 1, "one ticket asked for, as the page's head asked for it, and played for");
    // Its own link: the world table's page where the result is.
    const tvoj = await page.evaluate(() => {
      const a = [...document.querySelectorAll('#stav a')].find((a) => a.textContent === 'Tvoj výsledok');
      return a ? a.href : null;
    });
    over(tvoj === adresa + 'svet.html?vysledok=' + desat[0].id, `the game's end links to the result (${tvoj})`);

    // Two browsers finishing at once: both ranked.
    const kontext = () => (browser.createBrowserContext || browser.createIncognitoBrowserContext).call(browser);
    const ine = [await kontext(), await kontext()];
    const dve = await Promise.all(ine.map((k) => k.newPage()));
    await Promise.all(dve.map((p) => p.goto(adresa)));
    const seedy = await Promise.all(dve.map(seed));
    await Promise.all(dve.map((p, i) => napis(p, vstup(seedy[i], i ? '' : 'Svet2'))));
    await Promise.all(dve.map((p) => skoncil(p)));
    desat = (await json(adresa, 'api/v1/desat')).desat.map((v) => v.meno);
    over(desat.includes('Svet2') && desat.includes(''), `two browsers finishing at once are both ranked (${desat})`);
    await Promise.all(ine.map((k) => k.close()));

    // A key exported from the console, taken by the page: the page shows
    // the console's own line, its games are that key's player's, marked as
    // its own on the world table and listed on the player's page. Another
    // browser's key under the same name is ranked as "bez mena", and told.
    {
      const domov = fs.mkdtempSync(path.join(profil, 'domov-'));
      const server_ = adresa.replace(/\/$/, '');
      const prostredie = { ...process.env, HOME: domov, XDG_STATE_HOME: '' };
      const riadok = execFileSync(HRA, ['--server', server_, '--export-key'], { env: prostredie }).toString().trim();
      const kluc = fs.readFileSync(path.join(domov, '.local/state/vandrola', `http_127.0.0.1_${srv.port}.kluc`), 'utf8').trim();
      const sha = (b) => require('crypto').createHash('sha256').update(b).digest('hex');
      const jeho = sha('vandrola hrac ' + sha(Buffer.from(kluc, 'hex'))).slice(0, 16);
      const k = await kontext();
      const p1 = await k.newPage();
      await p1.goto(adresa);
      await caka(p1, 'the key link', () => !document.getElementById('kluc').hidden, 60000);
      await p1.click('#kluc');
      const riadokStrany = () => p1.evaluate(() => document.getElementById('kluc-riadok').textContent);
      const vlastny = await riadokStrany();
      over(/^([0-9a-f]{8}-){8}[0-9a-f]{8}$/.test(vlastny), `the page shows its own key as one line (${vlastny})`);
      await ovladace(p1, "the key's dialog");
      const prevezmi = async (r) => {
        await p1.$eval('#kluc-novy', (e, r) => (e.value = r), r);
        await p1.click('#kluc-prevezmi');
        return p1.evaluate(() => document.getElementById('kluc-stav').textContent);
      };
      const zly = riadok.slice(0, 3) + (riadok[3] === '0' ? '1' : '0') + riadok.slice(4);
      const preklep = await prevezmi(zly);
      over(preklep === 'Kľúč sa nedá prevziať: kontrolný súčet nesedí: niektorá číslica je odpísaná zle.' && (await riadokStrany()) === vlastny,
        `a mistyped key is refused with its reason, and nothing changes ("${preklep}")`);
      const prevzaty = await prevezmi(riadok.toUpperCase().replace(/-/g, ' '));
      over(
        prevzaty === 'Kľúč je prevzatý a platí od ďalšej hry. Doterajší bol ' + vlastny + '.',
        `the console's key is taken, the old one told ("${prevzaty}")`,
      );
      over((await riadokStrany()) === riadok, "the page's line for it is the console's");
      // The game begun keeps the ticket it was given; the next is the key's.
      const s4 = await seed(p1);
      await p1.click('#terminal');
      await napis(p1, vstup(s4, 'Stary'));
      await skoncil(p1);
      const p2 = p1;
      const poslane = [];
      p2.on('request', (q) => {
        if (q.url().endsWith('/api/v1/hry')) poslane.push(q.postData());
      });
      await Promise.all([p2.waitForNavigation(), p2.evaluate(() => [...document.querySelectorAll('#stav a')].find((a) => a.textContent === 'Hrať znova').click())]);
      const s5 = await seed(p2);
      await p2.click('#terminal');
      await napis(p2, vstup(s5, 'Svet5'));
      await skoncil(p2);
      const id = await p2.evaluate(() => {
        const a = [...document.querySelectorAll('#stav a')].find((a) => a.textContent === 'Tvoj výsledok');
        return a ? Number(new URL(a.href).searchParams.get('vysledok')) : null;
      });
      const v = await json(adresa, 'api/v1/vysledky/' + id);
      over(v.meno === 'Svet5' && v.hrac === jeho, `the page's next game is the console key's player's (${v.hrac}, ${jeho})`);
      over(poslane.length === 1 && poslane[0] === '{"kluc": "' + kluc + '"}', 'its key went in the body of its one request for a ticket');
      await p2.goto(adresa + 'svet.html?vysledok=' + id);
      await caka(p2, 'the own result marked', () => document.querySelector('#vysledky tr.tvoj .ty') !== null, 60000);
      const odkaz = await p2.evaluate(() => document.querySelector('#vysledky tr.tvoj td:nth-child(2) a').getAttribute('href'));
      over(odkaz === 'svet.html?hrac=' + jeho, `the name links to its player's results (${odkaz})`);
      await p2.click('#vysledky tr.tvoj td:nth-child(2) a');
      await caka(p2, "the player's results", () => document.querySelectorAll('#vysledky tbody tr').length > 0 && !document.getElementById('cely').hidden, 60000);
      const jehoRiadky = await p2.evaluate(() => [...document.querySelectorAll('#vysledky tbody tr')].map((r) => r.children[1].textContent));
      over(jehoRiadky.length === 1 && jehoRiadky[0] === 'Svet5 (ty)', `the player's page lists their results alone (${jehoRiadky})`);
      const stary = (await json(adresa, 'api/v1/desat')).desat.find((v) => v.meno === 'Stary');
      over(stary && stary.hrac !== jeho, "the game begun before stays its own key's");
      await k.close();

      const k2 = await kontext();
      const p3 = await k2.newPage();
      await p3.goto(adresa);
      const s6 = await seed(p3);
      await p3.click('#terminal');
      await napis(p3, vstup(s6, 'SVET5'));
      await skoncil(p3);
      const t = await stavStrany(p3);
      over(t.includes('To meno patrí inému hráčovi: vo svetovej tabuľke si ako „bez mena“.'), `a name another key holds is told under the terminal ("${t}")`);
      over((await vystup(p3)).toString('utf8').includes('To meno patrí inému hráčovi: si v tabuľke ako "bez mena".'), "and on the game's table screen");
      await k2.close();
    }

    // The day's journey: ?denna plays it for the day's board, the day's end
    // told in the player's own time; once a day, a second refused and told;
    // the world table's page shows the day's board, its games shut until
    // the day has ended.
    {
      const k = await kontext();
      const p = await k.newPage();
      await p.goto(adresa + '?denna');
      const sd = await seed(p);
      over(await p.evaluate(() => Module.arguments.includes('--daily')), "?denna plays the day's journey");
      const cas = await p.evaluate(() => document.getElementById('denna-cas').textContent);
      over(
        /^Denná cesta: dnešný deň sa skončí o \d\d:\d\d tvojho času, o \d+ h \d+ min\.$/.test(cas),
        `the day's end told in the player's time ("${cas}")`,
      );
      await p.click('#terminal');
      await napis(p, vstup(sd, 'Denny'));
      await skoncil(p);
      const d = await json(adresa, 'api/v1/denne');
      over(d.vysledky.length === 1 && d.vysledky[0].meno === 'Denny', "the day's board ranks it");
      over(!(await json(adresa, 'api/v1/desat')).desat.some((v) => v.meno === 'Denny'), "and the world's table does not");
      await p.goto(adresa + '?denna');
      await skoncil(p);
      const t = await stavStrany(p);
      over(t.startsWith('Dnešnú cestu si už začal: denná cesta sa hrá raz za deň.'), `a second one the same day is refused, and told ("${t}")`);
      await p.goto(adresa + 'svet.html');
      await caka(p, "the day's board", () => document.querySelectorAll('#denne tbody tr').length > 0, 60000);
      const riadok = await p.evaluate(() => [...document.querySelector('#denne tbody tr').cells].map((c) => c.textContent));
      over(
        riadok[1] === 'Denny (ty)' && riadok[4] === '1' && riadok[5] === 'po skončení dňa',
        `the world table's page shows the day's board, its games shut until the day ends (${riadok.join(' | ')})`,
      );
      await ovladace(p, "the world table's page with the day's board");
      await k.close();
    }

    // A world game played live: listed in the world table's lobby, followed
    // from there in another browser and from a terminal, reloaded halfway
    // (played on for its ticket), and ranked. The player's page, both
    // watchers and a watcher after the end show the bytes of the console's
    // replay of the ranked recording.
    {
      const hrac = await (await kontext()).newPage();
      const { riadky, pol } = await do_polovice(hrac, adresa, 'Zivy');
      let id = null;
      for (let i = 0; i < 1200 && id === null; ++i) { // bounded: 120 s
        const h = (await json(adresa, 'api/v1/zive')).hry.find((h) => h.den > 0);
        if (h) id = h.id;
        else await new Promise((ok) => setTimeout(ok, 100));
      }
      over(id !== null, `the game is live on the server (${id})`);
      const divak = await (await kontext()).newPage();
      await divak.goto(adresa + 'svet.html');
      await divak.waitForSelector('#zive tbody a');
      const odkaz = await divak.evaluate(() => document.querySelector('#zive tbody a').href);
      over(odkaz === adresa + 'index.html?watch=' + id, `the lobby links to the game followed (${odkaz})`);
      await ovladace(divak, "the world table's lobby");
      await divak.click('#zive tbody a');
      const druhy = await (await kontext()).newPage(); // a second browser, by the link itself
      await druhy.goto(odkaz);
      for (const p of [divak, druhy])
        await caka(p, 'the game followed', () => window.Module?.vandrola && Module.vandrola.vystup().length > 2000, 120000);
      const terminal = spawn(HRA, ['--server', adresa.replace(/\/$/, ''), '--watch', String(id)], { stdio: ['ignore', 'pipe', 'pipe'] });
      const zTerminalu = [];
      terminal.stdout.on('data', (d) => zTerminalu.push(d));
      const terminalSkoncil = new Promise((ok) => terminal.on('exit', ok));
      // Reloaded once the server has what was typed: played on at once.
      for (let i = 0; i < 1200; ++i) { // bounded: 120 s
        const h = (await json(adresa, 'api/v1/zive')).hry.find((h) => h.id === id);
        if (h && h.divaci >= 3) break;
        await new Promise((ok) => setTimeout(ok, 100));
      }
      await hrac.reload();
      await hrac.waitForFunction(() => Module.arguments.includes('--resume'), { timeout: 120000 });
      over(await svetova(hrac), 'the reloaded game plays on for the world');
      over((await listky(hrac)) === 0, 'and asks for no new ticket');
      // The player is told, under the terminal, how many watch.
      await napis(hrac, Buffer.from(riadky[pol] + '\n'));
      await caka(hrac, 'the watchers told', () => !document.getElementById('divaci').hidden, 60000);
      const divaci = await hrac.evaluate(() => document.getElementById('divaci').textContent);
      over(divaci === 'Tvoju hru práve sleduje 3 diváci.', `the player is told how many watch ("${divaci}")`);
      await napis(hrac, Buffer.from(riadky.slice(pol + 1).join('\n') + '\n'));
      await skoncil(hrac);
      await skoncil(divak);
      await skoncil(druhy);
      const kod = await Promise.race([terminalSkoncil, new Promise((ok) => setTimeout(() => ok('timeout'), 30000))]);
      if (kod === 'timeout') terminal.kill();
      const v5 = (await json(adresa, 'api/v1/desat')).desat.find((v) => v.meno === 'Zivy');
      over(!!v5, 'the game reloaded halfway is ranked');
      const nahravka5 = path.join(profil, 'zivy.vandrola');
      fs.writeFileSync(nahravka5, Buffer.from(await (await fetch(adresa + `api/v1/vysledky/${v5.id}/nahravka`)).arrayBuffer()));
      const prehrata = execFileSync(HRA, ['--replay', nahravka5, '--speed', '0']);
      // The page's own recording holds the answers the server ranked, then
      // the last Enter read after the submission; replayed, it is the page's
      // screen.
      const vlastna = Buffer.from(await hrac.evaluate(() => Module.vandrola.riadky.flatMap((r) => Array.from(r))));
      const odpovede = (b) =>
        b
          .toString('latin1')
          .split('\n')
          .filter((r) => r.startsWith('v '))
          .map((r) => r.split(' ')[2]);
      over(
        JSON.stringify(odpovede(vlastna).slice(0, -1)) === JSON.stringify(odpovede(fs.readFileSync(nahravka5))),
        "the page's recording, played on after the reload, holds the answers the server ranked",
      );
      const vlastnaSubor = path.join(profil, 'zivy-stranka.vandrola');
      fs.writeFileSync(vlastnaSubor, vlastna);
      rovnake(
        await vystup(hrac),
        akoTerminal(execFileSync(HRA, ['--replay', vlastnaSubor, '--speed', '0'])),
        "the player's page, reloaded halfway: the bytes of the game played straight",
      );
      rovnake(await vystup(divak), akoTerminal(prehrata), 'the browser that followed it from the lobby: the same bytes');
      rovnake(await vystup(druhy), akoTerminal(prehrata), 'a second browser that followed it at once: the same bytes');
      over(kod === 0, `the terminal that followed it ended with status 0 (${kod})`);
      rovnake(Buffer.concat(zTerminalu), prehrata, 'the terminal that followed it: the same bytes');
      const neskoro = await (await kontext()).newPage();
      await neskoro.goto(odkaz);
      await skoncil(neskoro);
      rovnake(await vystup(neskoro), akoTerminal(prehrata), 'its link after the end: the whole game');
      for (const p of [hrac, divak, druhy, neskoro]) await p.browserContext().close();
    }

    // A health check answered 503 once, or late, is asked again or waited
    // for, and the game is the world's; one that fails twice is told in the
    // page's own words, and the game is played offline.
    // One answered with more than any answer's bound is cut off there, and
    // told as the world's failure.
    for (const [co, zasah, svetovaHra, povedane] of [
      ['answered 503 once', (n) => n === 1 && 503, true],
      ['late by 3.5 s', (n) => n === 1 && 'neskoro', true],
      ['answered 503 twice', () => 503, false, 'server odpovedal chybou 503, aj na druhý pokus'],
      ['answered with 2 MiB twice', () => 'velka', false, 'odpoveď servera je väčšia ako 1 MiB, aj na druhý pokus'],
    ]) {
      let n = 0;
      let cakanie = '';
      const p = await proxy(srv.port, async (req, res) => {
        if (!zdravie(req)) return false;
        const z = zasah(++n);
        if (z === 'neskoro') await new Promise((ok) => setTimeout(ok, 3500));
        else if (z === 'velka') {
          res.writeHead(200, { 'Content-Type': 'application/json' });
          res.end('{"stav": "ok", "x": "' + 'a'.repeat(2 << 20) + '"}');
          return true;
        } else if (z) {
          res.writeHead(z, { 'Content-Type': 'application/json' });
          res.end('{"chyba": "later"}');
          return true;
        }
        return false;
      });
      proxy_.push(p);
      const k = await kontext();
      const s = await k.newPage();
      s.goto(`http://127.0.0.1:${p.address().port}/`);
      // The wait, told as it goes.
      const vyzva = ukazuje(s, "Ctrl-Pause'").then(() => true);
      for (let i = 0; i < 2400; ++i) { // bounded: 120 s, until the prompt
        if (await Promise.race([vyzva, new Promise((ok) => setTimeout(() => ok(false), 50))])) break;
        const t = await s.evaluate(() => document.getElementById('stav').textContent).catch(() => '');
        if (t.startsWith('Čakám')) cakanie = t;
      }
      await vyzva;
      const t = await stavStrany(s);
      over((await svetova(s)) === svetovaHra, `a health check ${co}: the game is ${svetovaHra ? '' : 'not '}the world's`);
      if (co.startsWith('late'))
        over(/^Čakám na odpoveď svetového servera: [1-3] s\.$/.test(cakanie), `a health check ${co}: the wait is told ("${cakanie}")`);
      if (svetovaHra) over(t === '', `a health check ${co}: nothing else said ("${t}")`);
      else
        over(
          t === 'Svetová tabuľka nie je dostupná (' + povedane + '), platí tabuľka prehliadača.',
          `a health check ${co}: the page says so, in Slovak ("${t}")`,
        );
      await k.close();
    }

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
    const stav = await stavStrany(page);
    over(
      /^Svetová tabuľka nie je dostupná \(server sa nedá zastihnúť, aj na druhý pokus\), platí tabuľka prehliadača\. Hra je odložená v prehliadači a odošle sa pri ďalšej návšteve tejto stránky\. Hrať znova$/.test(
        stav,
      ),
      `the page says so, and that the game is kept: "${stav}"`,
    );
    over((await odlozene(page)) === 1, 'the game is kept in the browser');
    const v = await page.evaluate(async () => Array.from((await Module.vandrola.tabulka.ulozena()) || []));
    over(Buffer.from(v).subarray(0, 5).toString('latin1') === 'Svet4', "the browser's table keeps the result");
    over(
      await page.evaluate(() => !document.getElementById('stiahni-nahravku').hidden),
      'the finished recording can be downloaded',
    );

    // The server back, where it was, but its answer to the hand-over one of
    // a moment (a server's failure, too many requests, a timeout): the game
    // stays kept, for the next visit.
    srv = await server(db, srv.port);
    for (const kod of [503, 429, 408]) {
      let pokusov = 0;
      const zachyt = (r) => {
        if (r.method() === 'POST' && r.url().endsWith('/api/v1/vysledky')) {
          ++pokusov;
          r.respond({ status: kod, contentType: 'application/json', body: '{"chyba":"not now"}' });
        } else r.continue();
      };
      await page.setRequestInterception(true);
      page.on('request', zachyt);
      await page.goto(adresa);
      for (let i = 0; i < 1200 && pokusov === 0; ++i) await new Promise((ok) => setTimeout(ok, 50)); // bounded: 60 s
      await new Promise((ok) => setTimeout(ok, 2000)); // a second try, if any, and what follows it
      page.off('request', zachyt);
      await page.setRequestInterception(false);
      over(pokusov > 0, `a hand-over answered ${kod} was asked for`);
      over((await odlozene(page)) === 1, `a hand-over answered ${kod} keeps the game`);
      over((await page.$('p.odlozena')) === null, `a hand-over answered ${kod} says nothing yet`);
    }

    // Then answered: the next visit hands the kept game over, links to its
    // result, and keeps it no longer.
    await page.goto(adresa);
    await page.waitForSelector('p.odlozena', { timeout: 120000 });
    const odovzdana = await page.evaluate(() => {
      const p = document.querySelector('p.odlozena');
      return { text: p.textContent, odkaz: p.querySelector('a') && p.querySelector('a').href };
    });
    const svet4 = (await json(adresa, 'api/v1/desat')).desat.find((v) => v.meno === 'Svet4');
    over(
      !!svet4 &&
        odovzdana.text === `Hra odložená pri minulej návšteve je vo svetovej tabuľke na ${svet4.poradie}. mieste. Tvoj výsledok` &&
        odovzdana.odkaz === adresa + 'svet.html?vysledok=' + svet4.id,
      `the kept game is handed over at the next visit (${JSON.stringify(odovzdana)})`,
    );
    over((await odlozene(page)) === 0, 'and kept no longer');

    // A world game reloaded while its server's API is down (a proxy answers
    // 503 for it, the page's files still come) plays on for its ticket: the
    // world's failure told, the finished game kept in the browser, and
    // ranked at the next visit once the API is back.
    {
      let dole = false;
      const pr = await proxy(srv.port, async (req, res) => {
        if (!dole || !req.url.includes('/api/')) return false;
        res.writeHead(503, { 'Content-Type': 'application/json' });
        res.end('{"chyba": "down"}');
        return true;
      });
      proxy_.push(pr);
      const cez = `http://127.0.0.1:${pr.address().port}/`;
      const k = await kontext();
      const p = await k.newPage();
      const { riadky: riadky6, pol } = await do_polovice(p, cez, 'Svet6');
      await p.waitForFunction(
        async () => {
          const r = await new Promise((ok) => {
            const q = indexedDB.open('vandrola');
            q.onsuccess = () => {
              const g = q.result.transaction('rozohrane').objectStore('rozohrane').getAll();
              g.onsuccess = () => ok(g.result);
            };
          });
          const v = Module.vandrola.riadky.map((x) => new TextDecoder().decode(x)).join('');
          return r.some((z) => z.listok && new TextDecoder().decode(z.nahravka) === v);
        },
        { timeout: 120000, polling: 100 },
      );
      dole = true;
      await p.reload();
      await p.waitForFunction(() => Module.arguments.includes('--resume'), { timeout: 120000 });
      over(await svetova(p), 'reloaded while the world is down, the world game plays on for its ticket');
      await napis(p, Buffer.from(riadky6.slice(pol).join('\n') + '\n'));
      await skoncil(p);
      over((await odlozene(p)) === 1, 'and, finished, is kept in the browser');
      dole = false;
      await p.goto(cez);
      await p.waitForSelector('p.odlozena', { timeout: 120000 });
      const svet6 = (await json(adresa, 'api/v1/desat')).desat.find((v) => v.meno === 'Svet6');
      over(!!svet6, 'and is ranked at the next visit, under the name typed');
      await k.close();
    }

    // A given seed on the served page: that game, offline, not the world's.
    {
      const k = await kontext();
      const s = await k.newPage();
      await s.goto(adresa + '?seed=4242');
      await ukazuje(s, "Ctrl-Pause'");
      const hlava = await s.evaluate(() => new TextDecoder().decode(Module.vandrola.riadky[0]));
      over(!(await svetova(s)) && /\nseed 4242\n/.test(hlava), "?seed=N on a served page plays that game, not the world's");
      await k.close();
    }

    // ?tv: the most watched game followed; with nothing being played, a
    // recording of the world top ten played back, the best first.
    {
      const k = await kontext();
      const tv = await k.newPage();
      const hra = (await json(adresa, 'api/v1/zive')).hry[0];
      const najlepsi = (await json(adresa, 'api/v1/desat')).desat[0].id;
      await tv.goto(adresa + '?tv');
      await tv.waitForFunction(() => /[?&](replay|watch)=/.test(location.search), { timeout: 60000 });
      const kde = await tv.evaluate(() => location.search);
      over(
        kde === (hra ? '?tv&watch=' + hra.id : '?tv&replay=' + encodeURIComponent('api/v1/vysledky/' + najlepsi + '/nahravka')),
        `?tv follows the most watched game, or with none being played replays the world's best (${kde})`,
      );
      await ukazuje(tv, "Ctrl-Pause'");
      over((await listky(tv)) === 0, 'and asks for no ticket');
      await k.close();
    }

    // The world table's page: each game's link replays it to the screen the
    // console's replay of its recording shows.
    await page.goto(adresa + 'svet.html');
    await page.waitForSelector('#vysledky tbody tr a');
    const prvy = await page.evaluate(() => {
      const r = document.querySelector('#vysledky tbody tr');
      return { bunky: [...r.cells].map((c) => c.textContent), odkaz: r.querySelector('a[href*="replay="]').href };
    });
    const v1 = (await json(adresa, 'api/v1/vysledky?kolko=1')).vysledky[0];
    over(
      // (its name marked when it is this browser's player's own)
      prvy.bunky[0] === '1.' && prvy.bunky[1].replace(/ \(ty\)$/, '') === (v1.meno || 'bez mena') && prvy.bunky[2] === String(v1.dni) && prvy.bunky[3] === String(v1.penazi) && /\d{4}/.test(prvy.bunky[4]),
      `the world table's page lists rank, name, days, money and date (${prvy.bunky.join(' | ')})`,
    );
    await page.screenshot({ path: path.join(artefakty, 'svet.png') });
    // Its only page is its last: no way on, none back.
    over(
      await page.evaluate(() => document.getElementById('dalsia').hidden && document.getElementById('predosla').hidden),
      "the world table's last page has no next",
    );
    const bezMena = await page.evaluate(() => [...document.querySelectorAll('#vysledky tbody i.bez-mena')].map((i) => i.textContent));
    over(JSON.stringify(bezMena) === '["bez mena"]', `a result without a name is marked (${bezMena})`);
    await ovladace(page, "the world table's page");
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await page.goto(tvoj);
    await page.waitForSelector('#vysledky tbody tr.tvoj');
    const moj = await page.evaluate(() => {
      const r = document.querySelector('#vysledky tbody tr[aria-current="true"]');
      return r ? r.cells[1].textContent : null;
    });
    over(moj === 'Svet1 (ty)', `"your result" opens its page with its row marked, as its player's (${moj})`);
    // Its journey drawn, day by day, with the table behind the drawing.
    await caka(page, 'the journey drawn', () => !document.getElementById('cesta').hidden, 60000);
    const cesta = (await json(adresa, 'api/v1/vysledky/' + new URL(tvoj).searchParams.get('vysledok') + '/cesta')).dni;
    const nakreslena = await page.evaluate(() => ({
      riadky: [...document.querySelectorAll('#dni tbody tr')].map((r) => [...r.cells].map((c) => c.textContent)),
      body: document.querySelector('#graf .km').getAttribute('points').split(' ').length,
      udalosti: document.querySelectorAll('#graf .udalost').length,
    }));
    over(
      cesta.length > 0 &&
        nakreslena.body === cesta.length &&
        nakreslena.riadky.length === cesta.length &&
        nakreslena.riadky.every((r, i) => r[0] === String(cesta[i].den) && r[1] === String(cesta[i].ostava) && r[2] === String(cesta[i].penazi)) &&
        nakreslena.udalosti === cesta.filter((d) => d.udalosti.length).length,
      `the result's journey drawn and told day by day (${cesta.length} days, ${nakreslena.udalosti} with events)`,
    );
    await ovladace(page, "the world table's page on a 390-pixel phone");
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(adresa + 'svet.html');
    await page.waitForSelector('#vysledky tbody tr a');
    const nahravka = path.join(profil, 'prvy.vandrola');
    fs.writeFileSync(nahravka, Buffer.from(await (await fetch(adresa + `api/v1/vysledky/${v1.id}/nahravka`)).arrayBuffer()));
    const natyvna = execFileSync(HRA, ['--replay', nahravka, '--speed', '0']);
    await page.goto(prvy.odkaz + '&speed=0');
    await skoncil(page);
    rovnake(await vystup(page), akoTerminal(natyvna), "a world table's link replays the game to the console replay's bytes");

    // Answers of another shape, or larger than a page, from a server in
    // trouble or a hostile one: the world table's page says so, and shows
    // no more than a page holds.
    {
      let zasah = null;
      const p = await proxy(srv.port, async (req, res) => {
        const z = zasah && zasah(req.url);
        if (!z) return false;
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(z);
        return true;
      });
      proxy_.push(p);
      const cez = `http://127.0.0.1:${p.address().port}/svet.html`;
      const hra = (i) => ({ id: i + 1, zaciatok: 1800000000, posledne: 1800000000, den: 3, ostava: 39000, divaci: 0 });
      const velka = JSON.stringify({ hry: Array.from({ length: 200000 }, (_, i) => hra(i)) });
      const dlha = JSON.stringify({ hry: Array.from({ length: 150 }, (_, i) => hra(i)), spolu: 150 });
      for (const [co, odpoved, stav, riadkov] of [
        ['a lobby that is no list', '{"hry": null}', /nie je dostupný \(odpoveď servera nemá tvar zoznamu\)\.$/, 0],
        ['a lobby of 200 000 games', velka, /nie je dostupný \(odpoveď servera je väčšia ako 1 MiB\)\.$/, 0],
        ['a lobby longer than its page', dlha, /^Práve sa hrá 150 hier\. Zobrazených je 100 najsledovanejších\.$/, 100],
      ]) {
        zasah = (u) => u.startsWith('/api/v1/zive') && odpoved;
        await page.goto(cez);
        await page.waitForFunction(() => document.getElementById('zive-stav').textContent !== '');
        const t = await page.evaluate(() => document.getElementById('zive-stav').textContent);
        const n = await page.evaluate(() => document.querySelectorAll('#zive tbody tr').length);
        over(stav.test(t) && n === riadkov, `${co}: said so, ${riadkov} rows shown ("${t}", ${n} rows)`);
      }
      zasah = (u) => u.startsWith('/api/v1/vysledky?') && '{"vysledky": null, "spolu": 3}';
      await page.goto(cez);
      await page.waitForFunction(() => document.getElementById('strana').textContent !== '');
      const t = await page.evaluate(() => document.getElementById('strana').textContent);
      over(t === 'Svetová tabuľka nie je dostupná (odpoveď servera nemá tvar zoznamu).', `results that are no list: said so ("${t}")`);
      // In English, chosen here as on the game's page: its labels and lines.
      zasah = (u) => u.startsWith('/api/v1/zive') && dlha;
      await page.goto(cez + '?lang=en');
      await page.waitForFunction(() => document.getElementById('zive-stav').textContent !== '');
      const en = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        h1: document.querySelector('h1').textContent,
        stav: document.getElementById('zive-stav').textContent,
        prepni: document.getElementById('jazyk').textContent,
      }));
      over(
        en.lang === 'en' && en.h1 === 'World table' && en.stav === '150 games are being played. The 100 most watched are shown.' && en.prepni === 'Slovensky',
        `the world table's page in English (${JSON.stringify(en)})`,
      );
      await page.goto(cez + '?lang=sk');
      over((await page.evaluate(() => document.querySelector('h1').textContent)) === 'Svetová tabuľka', 'and back in Slovak');
    }

    console.log(
      `measured: first prompt ${prvaVyzva} ms after the page was asked for;` +
        ` a submission's round trip ${odovzdanie.map((d) => d.toFixed(1) + ' ms').join(', ')}`,
    );
  } finally {
    for (const p of proxy_) p.close();
    if (browser) await browser.close();
    if (srv) await zastav(srv);
    fs.rmSync(profil, { recursive: true, force: true });
  }
  console.log(`svet: ${zlyhane() === 0 ? 'passed' : zlyhane() + ' failed'}`);
  process.exit(zlyhane() === 0 ? 0 : 1);
}

main().catch(skonci);
