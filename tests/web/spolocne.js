// SPDX-License-Identifier: MIT
// What the page's browser tests share: the browser, checks that print
// what they check, and a player at the page's terminal.
'use strict';
const fs = require('fs');
const path = require('path');

const ZMAZ = Buffer.from('\x1b[H\x1b[2J'); // the page is a terminal: escape codes, not a form feed

function chromium() {
  for (const p of [process.env.VANDROLA_CHROMIUM, process.env.CHROME_PATH]) if (p) return p;
  for (const dir of (process.env.PATH || '').split(path.delimiter))
    for (const meno of ['chromium', 'chromium-browser', 'google-chrome'])
      if (dir && fs.existsSync(path.join(dir, meno))) return path.join(dir, meno);
  return null;
}

// The program's recording on a pipe, as a terminal gets it.
function akoTerminal(b) {
  const casti = [];
  let od = 0;
  for (let i = 0; i < b.length; ++i)
    if (b[i] === 0x0c) {
      casti.push(b.subarray(od, i), ZMAZ);
      od = i + 1;
    }
  casti.push(b.subarray(od));
  return Buffer.concat(casti);
}

let zlyhania = 0;
function over(podmienka, co) {
  console.log((podmienka ? 'ok: ' : 'FAILED: ') + co);
  if (!podmienka) ++zlyhania;
}
const zlyhane = () => zlyhania;
function rovnake(dostal, cakal, co) {
  if (Buffer.compare(dostal, cakal) === 0) return over(true, co);
  let i = 0;
  while (i < dostal.length && i < cakal.length && dostal[i] === cakal[i]) ++i;
  over(false, `${co}: differs at byte ${i} of ${cakal.length} (got ${dostal.length})`);
  console.log('  expected: ' + JSON.stringify(cakal.subarray(i, i + 60).toString('latin1')));
  console.log('  got:      ' + JSON.stringify(dostal.subarray(i, i + 60).toString('latin1')));
}


const vystup = async (page) => Buffer.from(await page.evaluate(() => Module.vandrola.vystup()));
// Waits on the page's own state, each with a bound far above any real
// wait (a machine ten times slower and busy), and says what it waited for
// and what the page showed when it runs out.
async function caka(page, co, f, ms, ...args) {
  try {
    return await page.waitForFunction(f, { timeout: ms, polling: 50 }, ...args);
  } catch (e) {
    const ukazane = await page
      .evaluate(() => new TextDecoder().decode(new Uint8Array(Module.vandrola.vystup())).slice(-300))
      .catch(() => '(the page could not be read)');
    const preco = e.name === 'TimeoutError' ? `waited ${ms / 1000} s` : `the wait failed (${e.message})`;
    throw new Error(`${preco} for ${co}; the terminal ends with ${JSON.stringify(ukazane)}`);
  }
}
// The page's script may not have run yet in a page just (re)loaded: a wait
// reads nothing until it has, rather than failing on a name not yet there.
const skoncil = (page, ms = 180000) =>
  caka(page, "the game's end", () => window.Module?.vandrola && Module.vandrola.skoncil !== null, ms);
const ukazuje = (page, text, ms = 120000) =>
  caka(
    page,
    JSON.stringify(text) + ' on the terminal',
    (t) => window.Module?.vandrola && new TextDecoder().decode(new Uint8Array(Module.vandrola.vystup())).includes(t),
    ms,
    text,
  );

// Every answer typed with a wrong last letter, erased before Enter.
async function napis(page, vstup) {
  const riadky = vstup.toString('utf8').split('\n');
  riadky.pop();
  for (const r of riadky) {
    await page.keyboard.type(r + 'ž');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
  }
}

// Every visible link and button of `page`: at least 24 px each way to
// touch, and its text at least 4.5:1 against what is behind it.
async function ovladace(page, co) {
  const zle = await page.evaluate(() => {
    const rgb = (c) => (c.match(/[\d.]+/g) || []).map(Number);
    const jas = ([r, g, b]) => {
      const l = (x) => ((x /= 255) <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4);
      return 0.2126 * l(r) + 0.7152 * l(g) + 0.0722 * l(b);
    };
    const pozadie = (e) => {
      for (; e; e = e.parentElement) {
        const c = rgb(getComputedStyle(e).backgroundColor);
        if (c.length === 3 || (c.length === 4 && c[3] > 0)) return c.slice(0, 3);
      }
      return [255, 255, 255];
    };
    const zle = [];
    // A hidden one takes no room and is not there to touch.
    for (const e of document.querySelectorAll('[hidden] a, [hidden] button, a[hidden], button[hidden]')) {
      const r = e.getBoundingClientRect();
      if (r.width > 0 || r.height > 0) zle.push(`${e.textContent.trim()}: hidden, but shown`);
    }
    for (const e of document.querySelectorAll('a, button')) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || getComputedStyle(e).visibility === 'hidden') continue;
      const a = jas(rgb(getComputedStyle(e).color)), b = jas(pozadie(e));
      const kontrast = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      if (r.width < 24 || r.height < 24 || kontrast < 4.5)
        zle.push(`${e.textContent.trim()}: ${r.width.toFixed(0)}x${r.height.toFixed(0)} px, ${kontrast.toFixed(1)}:1`);
    }
    return zle;
  });
  over(zle.length === 0, `${co}: every link and button is 24 px to touch and 4.5:1 to read, none hidden shown (${zle.join('; ')})`);
}

// Headless Chromium from `moduly`' puppeteer-core, on the profile `profil`.
async function spustiChromium(moduly, profil) {
  const puppeteer = require(path.join(moduly, 'puppeteer-core'));
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // root only
  try {
    return await puppeteer.launch({
      executablePath: chromium(),
      headless: true,
      args,
      userDataDir: profil,
      protocolTimeout: 60000,
    });
  } catch (e) {
    // An ordinary user's Chromium needs its setuid sandbox helper: without
    // it there is no browser to test with, which is a skip, not a failure.
    if (/No usable sandbox/.test(String(e && e.message))) throw preskoc('Chromium has no usable sandbox for this user (install chromium-sandbox)');
    throw e;
  }
}

// A reason to skip the test; its caller cleans up, then exits with 77.
function preskoc(preco) {
  const e = new Error(preco);
  e.preskoc = true;
  return e;
}
// The end of a test's main(): skipped (77) or failed (1) by what it threw.
function skonci(e) {
  if (e && e.preskoc) {
    console.log('SKIPPED: ' + e.message);
    process.exit(77);
  }
  console.log('FAILED: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
}

module.exports = {
  ZMAZ,
  ovladace,
  chromium,
  akoTerminal,
  over,
  rovnake,
  zlyhane,
  vystup,
  caka,
  skoncil,
  ukazuje,
  napis,
  spustiChromium,
  preskoc,
  skonci,
};
