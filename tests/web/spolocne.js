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
const skoncil = (page, ms = 60000) =>
  page.waitForFunction(() => Module.vandrola.skoncil !== null, { timeout: ms, polling: 50 });
const ukazuje = (page, text, ms = 20000) =>
  page.waitForFunction(
    (t) => new TextDecoder().decode(new Uint8Array(Module.vandrola.vystup())).includes(t),
    { timeout: ms, polling: 20 },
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
  return puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    args,
    userDataDir: profil,
    protocolTimeout: 60000,
  });
}

module.exports = {
  ZMAZ,
  chromium,
  akoTerminal,
  over,
  rovnake,
  zlyhane,
  vystup,
  skoncil,
  ukazuje,
  napis,
  spustiChromium,
};
