// SPDX-License-Identifier: MIT
// The page around the game: a terminal with a terminal's line discipline,
// the top-ten table in the browser's storage, and the address as options.
'use strict';
(function () {
  const DB = 'vandrola'; // the database, its one store and its one key
  const SKLAD = 'tabulka';
  const KLUC = 'desat.txt';
  const ZAMOK = 'vandrola/desat.txt'; // the Web Lock every tab takes for it
  const ODLOZENE = 'odlozene'; // world games not yet taken, by their ticket
  const ROZOHRANE = 'rozohrane'; // games in progress, by the id of each
  const stav = document.getElementById('stav');
  // The address as the command line, and the game in progress looked for
  // at once: the storage's answer comes while the terminal is made.
  const adresa = new URLSearchParams(location.search);
  // The page's lines in English, by their Slovak originals.
  const ANGLICKY = {
    "Práve sa nehrá žiadna hra a svetová tabuľka je prázdna: skúsim to znova o chvíľu.": "No game is being played and the world table is empty: I'll try again in a while.",
    "Svetový server sa nedá zastihnúť: skúsim to znova o chvíľu.": "The world's server can't be reached: I'll try again in a while.",
    "Odpoveď hre": "Answer to the game",
    "Tabuľku práve zapisuje iná hra, skús to znova.": "Another game is writing the table just now, try again.",
    "Úložisko prehliadača nedovolí tabuľku uložiť.": "The browser's storage won't let the table be saved.",
    "To meno patrí inému hráčovi: vo svetovej tabuľke si ako „bez mena“.": "That name is another player's: in the world table you are “bez mena”.",
    "Tvoj výsledok": "Your result",
    "Pokračovať v hre": "Play on",
    "Hrať znova": "Play again",
    "Tá istá hra ešte raz": "The same game once more",
    "Nahrávka je na tento prehliadač priveľká.": "The recording is too large for this browser.",
    "Dnešnú cestu si už začal: denná cesta sa hrá raz za deň.": "You have begun today's journey already: the day's journey is played once a day.",
    "Denná cesta je hráčova, a úložisko prehliadača kľúč hráča neudrží.": "The day's journey is a player's, and the browser's storage won't keep a player's key.",
    "Hra je odložená v prehliadači a odošle sa pri ďalšej návšteve tejto stránky.": "The game is kept in the browser and will be sent on your next visit to this page.",
    "Hru sa nepodarilo odložiť: úložisko prehliadača ju neprijalo.": "The game could not be kept: the browser's storage refused it.",
    "server mlčí už minútu": "the server has been silent for a minute",
    "spojenie sa prerušilo": "the connection broke",
    "kontrolný súčet nesedí: niektorá číslica je odpísaná zle": "its checksum does not match: a digit is copied wrong",
    "Úložisko prehliadača kľúč neudrží.": "The browser's storage won't keep a key.",
    "Úložisko prehliadača kľúč neprijalo.": "The browser's storage refused the key.",
    "Prehrať sa dá len nahrávka z tejto stránky.": "Only a recording from this site can be played back.",
    "Nahrávku sa nepodarilo stiahnuť.": "The recording could not be downloaded.",
    "Rozohratú hru sa nepodarilo obnoviť, ďalšia hra bude nová.": "The game in progress could not be restored; the next game will be a new one.",
    "Nahrávka sa nedá prehrať: nie je to nahrávka tejto hry, alebo je poškodená.": "The recording can't be played back: it is not a recording of this game, or it is damaged.",
    "Hra skončila chybou (podrobnosti sú v konzole prehliadača).": "The game ended with an error (the details are in the browser's console).",
    "Hru sa nepodarilo načítať (podrobnosti sú v konzole prehliadača).": "The game could not be loaded (the details are in the browser's console).",
    "Sledovať sa dá hra s číslom zo zoznamu hier, ktoré sa práve hrajú.": "A game can be followed by its number from the list of games being played.",
    "Hry sa dajú sledovať len na stránke svetového servera.": "Games can be followed only on the world server's page.",
    "Tabuľka zo súboru {0} je načítaná.": "The table from the file {0} is loaded.",
    "Úložisko prehliadača je plné: hra sa hrá ďalej, ale neukladá sa, po zatvorení stránky sa v nej nedá pokračovať.": "The browser's storage is full: the game plays on, but it is not kept, and once the page is closed it can't be played on.",
    "Úložisko prehliadača zlyhalo: hra sa hrá ďalej, ale neukladá sa, po zatvorení stránky sa v nej nedá pokračovať.": "The browser's storage failed: the game plays on, but it is not kept, and once the page is closed it can't be played on.",
    "Čakám na odpoveď svetového servera: {0} s.": "Waiting for the world server's answer: {0} s.",
    "odpoveď servera je väčšia ako 1 MiB": "the server's answer is over 1 MiB",
    "server neodpovedal za {0} s": "the server did not answer within {0} s",
    "server sa nedá zastihnúť": "the server can't be reached",
    "server odpovedal niečím iným, než mal": "the server answered with something else than it should",
    "server odpovedal chybou {0}": "the server answered with error {0}",
    ", aj na druhý pokus (spolu {0} s)": ", at the second try too ({0} s in all)",
    ", aj na druhý pokus": ", at the second try too",
    "Svetová tabuľka nie je dostupná ({0}), platí tabuľka prehliadača.": "The world table is not available ({0}); the browser's table counts.",
    "Hra odložená pri minulej návšteve je v dennej tabuľke {0} na {1}. mieste.": "The game kept at your last visit is in the day table {0}, in place {1}.",
    "Hra odložená pri minulej návšteve je v dennej tabuľke {0}.": "The game kept at your last visit is in the day table {0}.",
    "Hra odložená pri minulej návšteve je vo svetovej tabuľke na {0}. mieste.": "The game kept at your last visit is in the world table, in place {0}.",
    "Hra odložená pri minulej návšteve je vo svetovej tabuľke.": "The game kept at your last visit is in the world table.",
    "Hru odloženú pri minulej návšteve server neprijal (chyba {0}).": "The server did not take the game kept at your last visit (error {0}).",
    "Tvoju hru práve sleduje 1 divák.": "1 watcher is watching your game.",
    "Tvoju hru práve sleduje {0} divákov.": "{0} watchers are watching your game.",
    "znak „{0}“ nie je šestnástková číslica": "the character “{0}” is not a hex digit",
    "kľúč má 72 šestnástkových číslic, tento {0}": "a key is 72 hex digits, this one {0}",
    "Kľúč sa nedá prevziať: {0}.": "The key can't be taken: {0}.",
    "Kľúč je prevzatý a platí od ďalšej hry.": "The key is taken and counts from the next game.",
    "Doterajší bol {0}.": "The one before was {0}.",
    "Denná cesta: dnešný deň sa skončí o {0} tvojho času, o {1} h {2} min.": "The day's journey: today ends at {0} your time, in {1} h {2} min.",
    "Nahrávku sa nepodarilo stiahnuť ({0}).": "The recording could not be downloaded ({0}).",
    "Spojenie so svetovým serverom sa stratilo, hru číslo {0} už nemožno sledovať ďalej.": "The connection to the world's server was lost; game number {0} can't be followed any further.",
    "Hru číslo {0} sa nedá sledovať (podrobnosti sú v konzole prehliadača).": "Game number {0} can't be followed (the details are in the browser's console).",
    "Tvoju hru práve sleduje {0} diváci.": "{0} watchers are watching your game.",
  };
  // The game's language, and the page's lines and labels with it.
  const jazyk = window.vandrolaJazyk.kod;
  const po = window.vandrolaJazyk.po(ANGLICKY);

  // The page itself in the game's language; and the control that changes
  // it, for the next game (a game in progress plays on in its own).
  const STRANKA_EN = [
    ['h1', 'Vandrola: around the world in 80 days'],
    ['#terminal', null, 'The game Vandrola in a terminal: type your answers and press Enter'],
    ['#stiahni', 'Download desat.txt', 'Download the table of the ten fastest as the file desat.txt'],
    ['#nahraj', 'Load desat.txt', 'Load the table from a file desat.txt'],
    ['#subor', null, 'The file desat.txt'],
    ['#citacka', 'Screen reader'],
    ['#svet', 'World table'],
    ['#denna', "The day's journey"],
    ['#kluc', 'Your key'],
    ['#kluc-nadpis', 'Your key'],
    [
      '#kluc-okno > p:first-of-type',
      'The key is your name at this server: your results are its, and it holds your name in the top ten. It is in this browser alone. Copy it down; another browser or the game on a console (vandrola --server … --import-key) takes it. There is no other way to get it back.',
    ],
    ['label[for="kluc-novy"]', 'Take a key'],
    ['#kluc-prevezmi', 'Take'],
    ['#kluc-zavri', 'Close'],
    ['#stiahni-nahravku', 'Download the recording', "Download this game's recording"],
    ['#nahraj-nahravku', 'Play a recording', "Play back a game's recording from a file"],
    ['#nahravka-subor', null, 'The file of a recording'],
    ['#rychlost', null, 'Playback speed'],
    ['#rychlost button[data-rychlost="0"]', 'At once'],
  ];
  window.vandrolaJazyk.stitky(STRANKA_EN);
  window.vandrolaJazyk.prepinac(document.getElementById('jazyk'));
  const cislo = /^[1-9][0-9]{0,17}$/.exec(adresa.get('watch') || '');
  const sleduje = adresa.has('watch'); // a game being played, followed: nothing is typed
  const prehra = adresa.has('replay') || sleduje;
  const hraSa = !prehra && !adresa.has('scores');
  // ?tv: the most watched game followed, then (each game a page of its own,
  // so a cleared screen) the next; with none being played, a recording of
  // the world top ten played back, one after another.
  if (adresa.has('tv') && !prehra) {
    const ziskaj = async (c) => {
      const ac = new AbortController();
      const budik = setTimeout(() => ac.abort(), 20000);
      try {
        const r = await fetch(c, { cache: 'no-store', redirect: 'error', signal: ac.signal });
        if (!r.ok) throw new Error(String(r.status));
        const citac = r.body.getReader();
        const kusy = [];
        for (let n = 0; ; ) {
          const { done, value } = await citac.read();
          if (done) break;
          if ((n += value.length) > 1 << 20) throw new Error('too large');
          kusy.push(value);
        }
        return JSON.parse(new TextDecoder().decode(await new Blob(kusy).arrayBuffer()));
      } finally {
        clearTimeout(budik);
      }
    };
    (async () => {
      try {
        const z = await ziskaj('@CESTA_ZIVYCH@');
        if (z && Array.isArray(z.hry) && z.hry.length && Number.isInteger(z.hry[0].id))
          return location.replace('index.html?tv&watch=' + z.hry[0].id);
        const d = await ziskaj('@CESTA_DESIATKY@');
        if (d && Array.isArray(d.desat) && d.desat.length) {
          const n = (Number(sessionStorage.getItem('vandrola/tv')) || 0) % d.desat.length;
          sessionStorage.setItem('vandrola/tv', String(n + 1));
          if (Number.isInteger(d.desat[n].id))
            return location.replace('index.html?tv&replay=' + encodeURIComponent('@CESTA_VYSLEDKOV@/' + d.desat[n].id + '/nahravka'));
        }
        stav.textContent = po('Práve sa nehrá žiadna hra a svetová tabuľka je prázdna: skúsim to znova o chvíľu.');
      } catch (e) {
        stav.textContent = po('Svetový server sa nedá zastihnúť: skúsim to znova o chvíľu.');
      }
      setTimeout(() => location.reload(), 10000);
    })();
    return;
  }
  let db = null;
  const HRA = 'vandrola/hra';
  const MESIAC = 30 * 24 * 3600 * 1000;
  const hladanie = hraSa ? najdiRozohranu() : Promise.resolve(null);

  const term = new Terminal({
    cols: 80,
    rows: 25,
    convertEol: true, // a line end starts the next line, as a terminal's output does
    cursorBlink: true,
    fontFamily: 'DejaVu Sans Mono, Liberation Mono, monospace',
    fontSize: 16,
  });
  const okno = document.getElementById('terminal');
  term.open(okno);
  term.focus();

  // ---- small screens, touch and screen readers ----
  // The 80 columns fit the width and the 25 rows the height (a phone held
  // sideways): the font shrinks until both do.
  function prisposob() {
    const koren = document.documentElement;
    const miesto = { w: koren.clientWidth - 12, h: koren.clientHeight - 20 }; // padding, border, margin
    const velke = () => {
      const r = okno.querySelector('.xterm-screen').getBoundingClientRect();
      return r.width > miesto.w || r.height > miesto.h;
    };
    let velkost = 16;
    term.options.fontSize = velkost;
    if (velke()) {
      const r = okno.querySelector('.xterm-screen').getBoundingClientRect();
      const pomer = Math.min(miesto.w / r.width, miesto.h / r.height);
      velkost = Math.max(4, Math.floor(velkost * pomer * 4) / 4);
      term.options.fontSize = velkost;
      for (let i = 0; i < 40 && velke() && velkost > 4; ++i) {
        velkost -= 0.25;
        term.options.fontSize = velkost;
      }
    }
  }
  prisposob();
  window.addEventListener('resize', prisposob);
  // A touch on the terminal brings up the on-screen keyboard.
  for (const [k, v] of Object.entries({
    autocapitalize: 'off',
    autocomplete: 'off',
    autocorrect: 'off',
    spellcheck: 'false',
    inputmode: 'text',
    enterkeyhint: 'enter',
    'aria-label': po('Odpoveď hre'),
  }))
    term.textarea.setAttribute(k, v);
  okno.addEventListener('touchend', () => term.focus());
  okno.addEventListener('click', () => term.focus());
  const citacka = document.getElementById('citacka');
  function citat(zapnute) {
    citacka.setAttribute('aria-pressed', String(zapnute));
    term.options.screenReaderMode = zapnute;
    try {
      localStorage.setItem('vandrola/citacka', zapnute ? '1' : '');
    } catch (e) {}
  }
  citacka.addEventListener('click', () => {
    citat(citacka.getAttribute('aria-pressed') !== 'true');
    term.focus();
  });
  try {
    if (localStorage.getItem('vandrola/citacka')) citat(true);
  } catch (e) {}

  // ---- line discipline: echo, erase, lines handed over on Enter ----
  // As a terminal in canonical mode: the special characters edit the line,
  // every other one (Tab, a cursor key's escape sequence) is part of it,
  // echoed as a terminal echoes it (a control character as ^X).
  const kodovac = new TextEncoder();
  let riadok = []; // the characters of the line being typed
  let sirky = []; // how many columns the echo of each took
  let doslovne = false; // after Ctrl-V: the next character as it is
  const poslane = []; // lines handed over and not yet read; null: end of input
  let caka = null; // the game's read, waiting for a line
  let skoncena = false; // the game is over: nothing more is read or echoed

  function posli(bajty) {
    poslane.push(bajty);
    if (caka) {
      const c = caka;
      caka = null;
      c();
    }
  }

  function vymaz(n) {
    for (let i = 0; i < n && riadok.length > 0; ++i) {
      riadok.pop();
      term.write('\b \b'.repeat(sirky.pop()));
    }
  }

  function pridaj(z) {
    const kod = z.codePointAt(0);
    const x = term.buffer.active.cursorX;
    if (z === '\t') {
      const dalej = Math.min(79, (Math.floor(x / 8) + 1) * 8);
      term.write(' '.repeat(Math.max(0, dalej - x)));
      sirky.push(Math.max(0, dalej - x));
    } else if (kod < 0x20 || kod === 0x7f) {
      term.write('^' + String.fromCharCode(kod === 0x7f ? 0x3f : kod + 0x40));
      sirky.push(2);
    } else {
      term.write(z);
      sirky.push(1); // a double-width character erases one column
    }
    riadok.push(z);
  }

  function odovzdaj(riadky) {
    posli(kodovac.encode(riadky));
    riadok = [];
    sirky = [];
  }

  function pisane(data) {
    if (skoncena || prehra) return; // a replay types its own answers
    for (const z of data) {
      if (doslovne) {
        doslovne = false;
        pridaj(z);
      } else if (z === '\r' || z === '\n') {
        term.write('\r\n');
        odovzdaj(riadok.join('') + '\n');
      } else if (z === '\x7f' || z === '\b') {
        vymaz(1); // one character, however many bytes it takes
      } else if (z === '\x17') {
        // Ctrl-W: the blanks before the cursor, then the word before them.
        let n = 0;
        while (n < riadok.length && /\s/.test(riadok[riadok.length - 1 - n])) ++n;
        while (n < riadok.length && !/\s/.test(riadok[riadok.length - 1 - n])) ++n;
        vymaz(n);
      } else if (z === '\x15') {
        vymaz(riadok.length);
      } else if (z === '\x04') {
        // Ctrl-D hands over the line as it is; on an empty line, the end.
        if (riadok.length > 0) odovzdaj(riadok.join(''));
        else posli(null);
      } else if (z === '\x03' || z === '\x1c') {
        term.write('^' + (z === '\x03' ? 'C' : '\\') + '\r\n');
        riadok = [];
        sirky = [];
        posli(null);
      } else if (z === '\x16') {
        doslovne = true;
      } else if (z === '\x12') {
        term.write('^R\r\n' + riadok.join('')); // the line again, as typed
      } else if (z === '\x1a' || z === '\x11' || z === '\x13' || z === '\x0f') {
        // Suspend, flow control, discard: nothing to do in a page.
      } else {
        pridaj(z);
      }
    }
  }
  term.onData(pisane);

  async function citaj(n) {
    while (poslane.length === 0) await new Promise((r) => (caka = r));
    const prvy = poslane[0];
    if (prvy === null) {
      poslane.shift();
      return new Uint8Array(0);
    }
    if (prvy.length <= n) {
      poslane.shift();
      return prvy;
    }
    poslane[0] = prvy.subarray(n);
    return prvy.subarray(0, n);
  }

  const vystup = []; // every byte the game wrote, in order
  function zapis(bajty) {
    vystup.push(bajty);
    term.write(bajty);
  }

  // ---- the table in the browser's storage ----
  // IndexedDB, not localStorage: a transaction that has completed in one tab
  // is what the next one reads in any other, which the lock relies on.
  function otvorDb() {
    if (!db)
      db = new Promise((ok, zle) => {
        const r = indexedDB.open(DB, 3);
        r.onupgradeneeded = () => {
          for (const meno of [SKLAD, ODLOZENE, ROZOHRANE])
            if (!r.result.objectStoreNames.contains(meno)) r.result.createObjectStore(meno);
        };
        r.onsuccess = () => ok(r.result);
        r.onerror = () => zle(r.error);
      });
    return db;
  }

  // One request `f` makes of the store `meno`, its result once its
  // transaction is durable.
  async function transakcia(meno, mode, f) {
    const d = await otvorDb();
    return new Promise((ok, zle) => {
      const t = d.transaction(meno, mode, { durability: 'strict' });
      const v = f(t.objectStore(meno));
      t.oncomplete = () => ok(v.result);
      t.onerror = t.onabort = () => zle(t.error);
    });
  }

  async function precitaj() {
    try {
      const d = await otvorDb();
      return await new Promise((ok, zle) => {
        const q = d.transaction(SKLAD, 'readonly').objectStore(SKLAD).get(KLUC);
        q.onsuccess = () => ok(q.result ? new Uint8Array(q.result) : null);
        q.onerror = () => zle(q.error);
      });
    } catch (e) {
      return null; // storage turned off: as a missing file
    }
  }

  async function uloz(bajty) {
    try {
      const d = await otvorDb();
      await new Promise((ok, zle) => {
        const t = d.transaction(SKLAD, 'readwrite', { durability: 'strict' });
        t.objectStore(SKLAD).put(new Uint8Array(bajty), KLUC);
        t.oncomplete = ok;
        t.onerror = t.onabort = () => zle(t.error);
      });
      return true;
    } catch (e) {
      return false;
    }
  }

  // Resolves with the function that lets the lock go, or null after `ms`
  // (below 0: waits as long as it takes).
  function zamok(mode, ms) {
    if (!navigator.locks) return Promise.resolve(() => {}); // no Web Locks here: one tab alone
    return new Promise((ok) => {
      const ac = new AbortController();
      const t = ms < 0 ? null : setTimeout(() => ac.abort(), ms);
      navigator.locks
        .request(ZAMOK, { mode, signal: ac.signal }, () => {
          clearTimeout(t);
          return new Promise((pusti) => ok(pusti));
        })
        .catch(() => ok(null));
    });
  }

  let pustiZamok = null;
  const tabulka = {
    ulozena: precitaj, // the stored bytes, or null
    uloz, // true once storage has them
    async zamkni(vylucne, ms) {
      const p = await zamok(vylucne ? 'exclusive' : 'shared', ms);
      if (!p) return 1;
      pustiZamok = p;
      return 0;
    },
    pusti() {
      if (pustiZamok) pustiZamok();
      pustiZamok = null;
    },
  };

  // The bounds the game keeps, asked of it: a table's bytes, a recording's.
  const tabulkaBajtov = () => Module._vandrola_hranica(0);
  const nahravkaBajtov = () => Module._vandrola_hranica(1);
  // The table as the game reads any file: its first bytes, defaults after.
  function akoHra(data) {
    const n = tabulkaBajtov();
    const p = Module._malloc(data.length + n);
    Module.HEAPU8.set(data, p);
    Module._vandrola_tabulka(p, data.length, p + data.length);
    const t = Module.HEAPU8.slice(p + data.length, p + data.length + n);
    Module._free(p);
    return t;
  }

  let pripravena = false;
  document.getElementById('stiahni').addEventListener('click', async (e) => {
    e.preventDefault();
    if (!pripravena) return;
    const b = (await precitaj()) || akoHra(new Uint8Array(0));
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([b], { type: 'application/octet-stream' }));
    a.download = 'desat.txt';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });

  const subor = document.getElementById('subor');
  document.getElementById('nahraj').addEventListener('click', (e) => {
    e.preventDefault();
    if (pripravena) subor.click();
  });
  subor.addEventListener('change', async () => {
    const f = subor.files[0];
    subor.value = '';
    if (!f) return;
    const data = new Uint8Array(await f.slice(0, tabulkaBajtov()).arrayBuffer());
    const t = akoHra(data);
    const pusti = await zamok('exclusive', 5000);
    if (!pusti) {
      stav.textContent = po('Tabuľku práve zapisuje iná hra, skús to znova.');
      return;
    }
    const ok = await uloz(t);
    pusti();
    stav.textContent = ok
      ? po('Tabuľka zo súboru {0} je načítaná.', f.name)
      : po('Úložisko prehliadača nedovolí tabuľku uložiť.');
  });

  function koniec(kod) {
    window.Module.vandrola.skoncil = kod;
    skoncena = true;
    document.getElementById('divaci').hidden = true;
    term.options.cursorBlink = false;
    const odkaz = (href, text) => {
      const a = document.createElement('a');
      a.href = href;
      a.textContent = text;
      stav.append(document.createTextNode(stav.textContent ? ' ' : ''), a);
    };
    if (riadky.length > 0) document.getElementById('stiahni-nahravku').hidden = false;
    if (obsadene)
      stav.append(
        document.createTextNode((stav.textContent ? ' ' : '') + po('To meno patrí inému hráčovi: vo svetovej tabuľke si ako „bez mena“.')),
      );
    if (vysledok !== null) odkaz('svet.html?vysledok=' + vysledok, po('Tvoj výsledok'));
    if (zivaPumpa !== null) clearInterval(zivaPumpa);
    // A journey left before its end (Ctrl-C, Ctrl-D) stays to be played on;
    // a new game lets it go.
    const rozohrata = rozohrana !== null && !hotova && riadky.length > 0;
    if (rozohrata) {
      ulozHru(true);
      odkaz(location.pathname + '?pokracuj=' + encodeURIComponent(rozohrana.id), po('Pokračovať v hre'));
    }
    odkaz(location.pathname, po('Hrať znova')); // a new game, with a new seed
    if (adresa.has('tv')) setTimeout(() => location.replace('index.html?tv'), 3000); // the next
    if (adresa.has('seed'))
      odkaz(location.pathname + '?seed=' + encodeURIComponent(adresa.get('seed')), po('Tá istá hra ešte raz'));
  }

  // ---- the game in progress, kept to be played on ----
  // Each line of its recording goes to the browser's storage as it is
  // written, with a world game's ticket: a reload, a closed tab or a
  // crashed browser plays it on from there. A tab holds its game by a Web
  // Lock, so that two tabs never play one game; the tab's own session
  // names the game it played.
  let rozohrana = null; // {id, listok}: this tab's game, once it is kept
  let hotova = false; // its journey ended: kept no more
  const spoj = (kusy) => {
    const b = new Uint8Array(kusy.reduce((n, k) => n + k.length, 0));
    let i = 0;
    for (const k of kusy) {
      b.set(k, i);
      i += k.length;
    }
    return b;
  };
  function rozohrane(mode, f) {
    return transakcia(ROZOHRANE, mode, f); // a declaration: the search at the top runs before this line
  }
  // The game's lock, or null when another tab holds it.
  function drzHru(id) {
    if (!navigator.locks) return Promise.resolve(() => {});
    return new Promise((ok) => {
      navigator.locks
        .request(HRA + '/' + id, { ifAvailable: true }, (l) => (l ? new Promise((pusti) => ok(pusti)) : ok(null)))
        .catch(() => ok(null));
    });
  }
  // The game in progress at this address: ?pokracuj=ID's, else this tab's
  // of its last page, else one no other tab plays (its tab closed, its
  // browser crashed). A game left at its prompt (Ctrl-C, Ctrl-D) is played
  // on only when asked for by its id, and forgotten after a month. Its
  // record, held; or a new game's.
  async function najdiRozohranu() {
    const ziadana = adresa.get('pokracuj');
    // A new game's id is its own: its lock is asked for, and the game is
    // kept once it is held (zapisHru), without the game waiting for it.
    const nova = () => {
      const id = Date.now().toString(36) + Math.random().toString(36).slice(2);
      sessionStorage.setItem(HRA, id);
      return { id, listok: null, adresa: location.search, nahravka: null, drzi: drzHru(id) };
    };
    // A browser that has no database of the page's keeps no game: the new
    // one starts without the database made first, which on a first visit
    // is what the game would wait for.
    let d = null;
    try {
      if (ziadana === null && window.vandrolaDatabazy) d = await window.vandrolaDatabazy;
    } catch (e) {} // storage turned off: found so below
    if (d && !d.some((x) => x.name === DB)) return nova();
    const moja = sessionStorage.getItem(HRA);
    let kandidati = [];
    try {
      for (const k of await rozohrane('readonly', (s) => s.getAllKeys())) kandidati.push(k);
    } catch (e) {
      return null; // storage turned off: nothing is kept
    }
    if (ziadana !== null) kandidati = kandidati.filter((k) => k === ziadana);
    else kandidati.sort((a, b) => (b === moja) - (a === moja));
    for (const id of kandidati) {
      const pusti = await drzHru(id);
      if (!pusti) continue;
      let z = null;
      try {
        z = await rozohrane('readonly', (s) => s.get(id));
      } catch (e) {}
      const nahravka = z && z.nahravka ? new Uint8Array(z.nahravka) : new Uint8Array(0);
      if (ziadana !== null || (z && !z.odisla && z.adresa === location.search && nahravka.length > 0)) {
        if (nahravka.length > 0) {
          sessionStorage.setItem(HRA, id);
          return { id, listok: z.listok || null, adresa: z.adresa, nahravka };
        }
      } else if (z && z.odisla && Date.now() - z.cas > MESIAC) {
        rozohrane('readwrite', (s) => s.delete(id)).catch(() => {});
      }
      pusti();
    }
    return nova();
  }
  // The newest state alone is written, one write at a time: a game typed
  // fast never leaves its storage lines behind.
  let zapisuje = false;
  let dalsi = null;
  let neulozena = false; // a write failed: said once
  async function zapisHru(f) {
    dalsi = f;
    if (zapisuje) return;
    zapisuje = true;
    const drzi = rozohrana && rozohrana.drzi ? await rozohrana.drzi : true;
    while (drzi && dalsi) {
      const g = dalsi;
      dalsi = null;
      try {
        await rozohrane('readwrite', g);
      } catch (e) {
        // The game plays on; that it is not kept is said, once.
        if (!neulozena) {
          neulozena = true;
          stav.textContent =
            e && e.name === 'QuotaExceededError'
              ? po('Úložisko prehliadača je plné: hra sa hrá ďalej, ale neukladá sa, po zatvorení stránky sa v nej nedá pokračovať.')
              : po('Úložisko prehliadača zlyhalo: hra sa hrá ďalej, ale neukladá sa, po zatvorení stránky sa v nej nedá pokračovať.');
        }
      }
    }
    zapisuje = false;
  }
  function ulozHru(odisla = false) {
    if (rozohrana === null || hotova) return;
    const r = rozohrana;
    // Read when it is written: the lines of then.
    zapisHru((s) => s.put({ nahravka: spoj(riadky), listok: r.listok, adresa: r.adresa, cas: Date.now(), odisla }, r.id));
  }
  function zabudniHru() {
    if (rozohrana !== null && !hotova) {
      hotova = true;
      const id = rozohrana.id;
      zapisHru((s) => s.delete(id));
    }
    sessionStorage.removeItem(HRA);
  }

  // ---- recordings: every game recorded, a recording replayed ----
  // A recording to replay comes from ?replay=URL (this site's alone) or
  // from a file loaded here (kept for the next page in this tab).
  const NAHRAVKA = 'vandrola/nahravka';
  let nahravka = new Uint8Array(0); // the recording replayed
  const riadky = []; // the lines of the game recorded here
  let rychlost = 1; // of a replay: 1, 4, or 0 for at once
  let budik = null; // the replay's wait, to end it early
  function spi(ms) {
    if (rychlost === 0 || ms <= 0) return Promise.resolve();
    return new Promise((ok) => {
      const t = setTimeout(ok, ms / rychlost);
      budik = () => {
        clearTimeout(t);
        ok();
      };
    });
  }
  function rychlo(r) {
    rychlost = r;
    for (const b of document.querySelectorAll('#rychlost button'))
      b.setAttribute('aria-pressed', String(Number(b.dataset.rychlost) === r));
    if (budik) budik();
  }
  for (const b of document.querySelectorAll('#rychlost button'))
    b.addEventListener('click', () => rychlo(Number(b.dataset.rychlost)));

  function stiahniBajty(bajty, meno) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bajty], { type: 'application/octet-stream' }));
    a.download = meno;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  document.getElementById('stiahni-nahravku').addEventListener('click', (e) => {
    e.preventDefault();
    const spolu = [];
    for (const r of riadky) for (const x of r) spolu.push(x);
    stiahniBajty(new Uint8Array(spolu), 'vandrola.nahravka');
  });
  const nahravkaSubor = document.getElementById('nahravka-subor');
  document.getElementById('nahraj-nahravku').addEventListener('click', (e) => {
    e.preventDefault();
    if (pripravena) nahravkaSubor.click();
  });
  nahravkaSubor.addEventListener('change', async () => {
    const f = nahravkaSubor.files[0];
    nahravkaSubor.value = '';
    if (!f) return;
    const b = new Uint8Array(await f.slice(0, nahravkaBajtov()).arrayBuffer());
    let text = '';
    for (const x of b) text += String.fromCharCode(x);
    try {
      sessionStorage.setItem(NAHRAVKA, btoa(text));
    } catch (e) {
      stav.textContent = po('Nahrávka je na tento prehliadač priveľká.');
      return;
    }
    location.search = '?replay';
  });

  // ---- the world's table, when a score server serves this page ----
  const text = (p, n) => new TextDecoder().decode(Module.HEAPU8.slice(p, p + n));
  // A whole request and its answer: the game's requests bring the game's
  // own deadline; the health check, asked before the game is loaded, this.
  const LEHOTA = 20000;

  // The line under the terminal: what the page has to say of the world (its
  // failure, the kept game), or, while a request waits longer than a
  // moment, how long it has waited.
  const svet = { zlyhanie: '', odlozena: '', cakanie: '' };
  function ukazSvet() {
    if (svet.cakanie) stav.textContent = svet.cakanie;
    else if (svet.zlyhanie) stav.textContent = svet.zlyhanie + (svet.odlozena ? ' ' + svet.odlozena : '');
    else if (svet.odlozena) stav.textContent = svet.odlozena;
  }
  // Counts the wait from `uz` ms (an earlier try's), shown from a second on.
  function cakaj(uz) {
    const od = performance.now();
    const pred = stav.textContent;
    const t = setInterval(() => {
      const s = Math.floor((uz + performance.now() - od) / 1000);
      if (s < 1) return;
      svet.cakanie = po('Čakám na odpoveď svetového servera: {0} s.', s);
      ukazSvet();
    }, 250);
    return () => {
      clearInterval(t);
      if (svet.cakanie) {
        svet.cakanie = '';
        stav.textContent = pred;
        ukazSvet();
      }
    };
  }

  // An answer's body, read to the bound of any answer, as the console reads
  // it: past the bound the request is cut off, told as the world's failure.
  const NAJVIAC_ODPOVEDE = 1 << 20;
  const PRIVELA = 'odpoveď servera je väčšia ako 1 MiB';
  async function obmedzene(r, ac) {
    const citac = r.body ? r.body.getReader() : null;
    const kusy = [];
    for (let n = 0; citac; ) {
      const { done, value } = await citac.read();
      if (done) break;
      n += value.length;
      if (n > NAJVIAC_ODPOVEDE) {
        ac.abort();
        throw new Error(PRIVELA);
      }
      kusy.push(value);
    }
    return new Uint8Array(await new Blob(kusy).arrayBuffer());
  }

  // One request to the server, bounded and with its wait told: its status
  // (0: no answer), its body or the reason there was none, and the time.
  // `ranny`: the same request, sent as the page began to load.
  async function ziadaj(url, init, uz, lehota = LEHOTA, ranny = null) {
    const ac = ranny ? ranny.ac : new AbortController();
    const od = ranny ? ranny.od : performance.now();
    const budik = setTimeout(() => ac.abort(), lehota - (performance.now() - od));
    const koniecCakania = cakaj(uz);
    const o = { kod: 0, telo: new Uint8Array(0), chyba: '', ms: 0 };
    try {
      const r = await (ranny
        ? ranny.odpoved
        : fetch(url, { ...init, signal: ac.signal, cache: 'no-store', redirect: 'error' }));
      o.telo = await obmedzene(r, ac);
      o.kod = r.status;
    } catch (e) {
      o.telo = new Uint8Array(0);
      o.chyba =
        e.message === PRIVELA ? po(PRIVELA) : ac.signal.aborted ? po('server neodpovedal za {0} s', lehota / 1000) : po('server sa nedá zastihnúť');
    } finally {
      clearTimeout(budik);
      koniecCakania();
      o.ms = performance.now() - od;
    }
    return o;
  }
  // Sent once more when there was no answer or the server asked to come
  // back, as the game's own requests are.
  async function ziadajZnova(url, init, ranny = null) {
    let o = await ziadaj(url, init, 0, LEHOTA, ranny);
    o.pokusy = 1;
    if (o.kod === 0 || o.kod === 503) {
      const prve = o.ms;
      o = await ziadaj(url, init, prve);
      o.ms += prve;
      o.pokusy = 2;
    }
    return o;
  }
  const json = (b) => {
    try {
      return JSON.parse(new TextDecoder().decode(b));
    } catch (e) {
      return null;
    }
  };

  let odpoved = new Uint8Array(0); // the last answer's body, or why there was none
  let vysledok = null; // the id of this game's result, once the world has it
  let obsadene = false; // ranked without its name, which another player's key holds
  // A request of the game's; its status, or 0 when there was no answer.
  async function poziadaj(m, mn, u, un, t, tn, l, ln, b, bn, uz, lehota) {
    const hlavicky = {};
    if (tn) hlavicky['Content-Type'] = text(t, tn);
    if (ln) hlavicky.Authorization = 'Bearer ' + text(l, ln);
    const metoda = text(m, mn);
    const url = text(u, un);
    const init = { method: metoda, headers: hlavicky, body: metoda === 'POST' ? Module.HEAPU8.slice(b, b + bn) : undefined };
    // The new game's ticket the head asked for, when this is that request;
    // asked for again where it had no answer or a server's failure.
    const ranny =
      metoda === 'POST' && !ln && url === svetovy + '/@CESTA_HIER@' && window.vandrolaListok && text(b, bn) === window.vandrolaListok.telo
        ? window.vandrolaListok
        : null;
    if (ranny) window.vandrolaListok = null;
    let o = ranny ? await ziadaj(url, init, uz, lehota, ranny) : null;
    if (!o || o.kod === 0 || o.kod >= 500) o = await ziadaj(url, init, uz, lehota);
    odpoved = o.kod ? o.telo : kodovac.encode(o.chyba);
    if (metoda === 'POST' && url.endsWith('/@CESTA_VYSLEDKOV@') && (o.kod === 201 || o.kod === 409)) {
      const j = json(o.telo);
      if (j && Number.isInteger(j.id)) vysledok = j.id;
      if (j && j.meno_obsadene === true) obsadene = true;
    }
    return o.kod;
  }
  // Why the world can't be had, in the page's words.
  function dovod(kod, pokusy, ms, preco) {
    let d = kod === 0 ? preco : kod === -1 ? po('server odpovedal niečím iným, než mal') : po('server odpovedal chybou {0}', kod);
    const s = Math.floor(ms / 1000);
    if (pokusy > 1) d += s > 0 ? po(', aj na druhý pokus (spolu {0} s)', s) : po(', aj na druhý pokus');
    return d;
  }
  function neda(d) {
    svet.zlyhanie = po('Svetová tabuľka nie je dostupná ({0}), platí tabuľka prehliadača.', d);
    ukazSvet();
  }
  function hlas(kod, pokusy, ms, p, n) {
    // The day's journey refused is no failure of the world: told as it is.
    if (adresa.has('denna') && kod === 409) {
      stav.textContent = po('Dnešnú cestu si už začal: denná cesta sa hrá raz za deň.');
      return;
    }
    if (adresa.has('denna') && !window.vandrolaKluc()) {
      stav.textContent = po('Denná cesta je hráčova, a úložisko prehliadača kľúč hráča neudrží.');
      return;
    }
    neda(dovod(kod, pokusy, ms, text(p, n)));
  }

  // A world game not yet taken, kept with its ticket (its last line) in this
  // browser's storage for the site, until the world has it.
  function odlozene(mode, f) {
    return transakcia(ODLOZENE, mode, f);
  }
  let odlozenaKluc = null;
  async function odloz(p, n) {
    const hra = Module.HEAPU8.slice(p, p + n);
    const m = /\nl ([0-9a-f]+)\n$/.exec(new TextDecoder().decode(hra));
    try {
      if (!m) throw new Error('no ticket');
      await odlozene('readwrite', (s) => s.put(hra, m[1]));
      odlozenaKluc = m[1];
      svet.odlozena = po('Hra je odložená v prehliadači a odošle sa pri ďalšej návšteve tejto stránky.');
      return 1;
    } catch (e) {
      svet.odlozena = po('Hru sa nepodarilo odložiť: úložisko prehliadača ju neprijalo.');
      return 0;
    } finally {
      if (svet.zlyhanie) ukazSvet();
    }
  }
  async function zabudni() {
    if (odlozenaKluc === null) return;
    const k = odlozenaKluc;
    odlozenaKluc = null;
    svet.odlozena = '';
    ukazSvet();
    try {
      await odlozene('readwrite', (s) => s.delete(k));
    } catch (e) {}
  }
  // The games an earlier visit kept, handed over now: each taken or
  // refused for good is forgotten, each the world still can't have waits.
  async function posliOdlozene() {
    let kluce = [];
    try {
      kluce = await odlozene('readonly', (s) => s.getAllKeys());
    } catch (e) {
      return;
    }
    for (const k of kluce) {
      let hra;
      try {
        hra = await odlozene('readonly', (s) => s.get(k));
      } catch (e) {
        continue;
      }
      // The recording as kept, less its last line: "l TICKET\n".
      const telo = hra.subarray(0, hra.length - k.length - 3);
      const o = await ziadajZnova('@CESTA_VYSLEDKOV@', {
        method: 'POST',
        headers: { 'Content-Type': 'text/plain; charset=utf-8', Authorization: 'Bearer ' + k },
        body: telo,
      });
      if (o.kod === 0 || o.kod >= 500 || o.kod === 429 || o.kod === 408) continue;
      try {
        await odlozene('readwrite', (s) => s.delete(k));
      } catch (e) {}
      const j = json(o.telo);
      const zapis = (t, id) => {
        const p = document.createElement('p');
        p.className = 'odlozena';
        p.setAttribute('role', 'status');
        p.textContent = t;
        if (id !== undefined) {
          const a = document.createElement('a');
          a.href = 'svet.html?vysledok=' + id;
          a.textContent = po('Tvoj výsledok');
          p.append(' ', a);
        }
        stav.before(p);
      };
      if ((o.kod === 201 || o.kod === 409) && j && Number.isInteger(j.id))
        zapis(
          typeof j.den === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(j.den)
            ? Number.isInteger(j.poradie)
              ? po('Hra odložená pri minulej návšteve je v dennej tabuľke {0} na {1}. mieste.', j.den, j.poradie)
              : po('Hra odložená pri minulej návšteve je v dennej tabuľke {0}.', j.den)
            : Number.isInteger(j.poradie)
              ? po('Hra odložená pri minulej návšteve je vo svetovej tabuľke na {0}. mieste.', j.poradie)
              : po('Hra odložená pri minulej návšteve je vo svetovej tabuľke.'),
          j.id,
        );
      else zapis(po('Hru odloženú pri minulej návšteve server neprijal (chyba {0}).', o.kod));
    }
  }

  let svetovy = ''; // the server this game plays for, if any
  // Served by a score server: its health answers on this page's path. A
  // static server has no such path (404): the page plays offline, silently.
  // Any other failure is the world's, and the line says so. True when it is
  // well, null for a static server, false when it failed.
  async function server() {
    const o = await ziadajZnova('@CESTA_ZDRAVIA@', {}, window.vandrolaZdravie || null);
    if (o.kod === 404) return null;
    const j = o.kod === 200 ? json(o.telo) : null;
    if (j && j.stav === 'ok') return true;
    neda(dovod(o.kod === 200 ? -1 : o.kod, o.pokusy, o.ms, o.chyba));
    return false;
  }

  // ---- live: the game's lines to the server, and a game followed ----
  // A batch of new lines a second, asked of the game, sent beside it and
  // silent: the game never waits for it, and its answer goes back to the
  // game, which knows what the server holds.
  let zivaPumpa = null;
  let zivaVLete = false;
  function zive(c, cn, l, ln, t, tn) {
    const init = {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain; charset=utf-8', Authorization: 'Bearer ' + text(l, ln) },
      body: Module.HEAPU8.slice(t, t + tn),
      cache: 'no-store',
      redirect: 'error',
    };
    zivaVLete = true;
    const ac = new AbortController();
    const budik = setTimeout(() => ac.abort(), LEHOTA);
    fetch(svetovy + text(c, cn), { ...init, signal: ac.signal })
      .then(async (r) => ({ kod: r.status, divaci: r.headers.get('X-Divaci'), telo: await obmedzene(r, ac) }))
      .catch(() => ({ kod: 0, telo: new Uint8Array(0) }))
      .then((o) => {
        clearTimeout(budik);
        zivaVLete = false;
        if (o.kod === 200) ukazDivakov(o.divaci);
        const p = Module._malloc(o.telo.length + 1);
        Module.HEAPU8.set(o.telo, p);
        if (!Module._vandrola_zive_prijata(o.kod, p, o.telo.length)) clearInterval(zivaPumpa);
        Module._free(p);
      });
  }
  // How many watch the player's own game, as its last batch's answer said.
  function ukazDivakov(h) {
    const p = document.getElementById('divaci');
    const n = /^[0-9]{1,9}$/.test(h || '') ? Number(h) : 0;
    p.hidden = n < 1 || skoncena;
    p.textContent =
      n === 1
        ? po('Tvoju hru práve sleduje 1 divák.')
        : n < 5
          ? po('Tvoju hru práve sleduje {0} diváci.', n)
          : po('Tvoju hru práve sleduje {0} divákov.', n);
  }
  function pumpuj() {
    zivaPumpa = setInterval(() => {
      if (!pripravena || zivaVLete) return;
      if (Module._vandrola_zive() < 0) clearInterval(zivaPumpa);
    }, 1000);
  }

  // A stream from the server, read a part at a time by the game. The
  // server says something every 15 s, so a minute of silence is a failure.
  const prudy = new Map();
  let dalsiPrud = 1;
  function prud(c, n) {
    const h = dalsiPrud++;
    const p = { ac: new AbortController(), citac: null, chyba: '', od: performance.now() };
    p.otvoreny = fetch(text(c, n), { signal: p.ac.signal, cache: 'no-store', redirect: 'error' })
      .then((r) => {
        if (r.status === 200) p.citac = r.body.getReader();
        else p.chyba = 'HTTP ' + r.status;
      })
      .catch(() => (p.chyba = po('server sa nedá zastihnúť')));
    prudy.set(h, p);
    return h;
  }
  // A stream that could not be had is told so a second after it was asked
  // for at the soonest: the game, trying again, keeps a pace.
  const spomal = (p) => new Promise((r) => setTimeout(r, Math.max(0, 1000 - (performance.now() - p.od))));
  async function kus(h) {
    const p = prudy.get(h);
    odpoved = new Uint8Array(0);
    if (!p) return -1;
    await p.otvoreny;
    if (!p.citac) {
      await spomal(p);
      odpoved = kodovac.encode(p.chyba);
      return -1;
    }
    let budik = null;
    try {
      const r = await Promise.race([
        p.citac.read(),
        new Promise((_, zle) => (budik = setTimeout(() => zle(new Error(po('server mlčí už minútu'))), 60000))),
      ]);
      if (r.done) {
        await spomal(p);
        return -1;
      }
      odpoved = r.value;
      return r.value.length;
    } catch (e) {
      p.ac.abort();
      await spomal(p);
      odpoved = kodovac.encode(e.message || po('spojenie sa prerušilo'));
      return -1;
    } finally {
      clearTimeout(budik);
    }
  }
  function zavri(h) {
    const p = prudy.get(h);
    if (p) p.ac.abort();
    prudy.delete(h);
  }

  // ---- the player's key: shown as one line to copy by hand, and taken ----
  // The line is the console's (--export-key): nine groups of eight hex
  // digits, the last a CRC-32 of the key's bytes.
  function crc32(hex) {
    let c = 0xffffffff;
    for (let i = 0; i + 1 < hex.length; i += 2) {
      c ^= parseInt(hex.substr(i, 2), 16);
      for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ((c ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
  }
  const riadokKluca = (k) => (k + crc32(k)).match(/.{8}/g).join('-');
  // A line back to its key, or thrown with why not.
  function zRiadkuKluca(r) {
    const h = r.replace(/[\s-]/g, '').toLowerCase();
    const zly = /[^0-9a-f]/.exec(h);
    if (zly) throw new Error(po('znak „{0}“ nie je šestnástková číslica', zly[0]));
    if (h.length !== 72) throw new Error(po('kľúč má 72 šestnástkových číslic, tento {0}', h.length));
    if (crc32(h.slice(0, 64)) !== h.slice(64)) throw new Error(po('kontrolný súčet nesedí: niektorá číslica je odpísaná zle'));
    return h.slice(0, 64);
  }
  const klucOkno = document.getElementById('kluc-okno');
  const klucOdkaz = document.getElementById('kluc');
  const klucStav = document.getElementById('kluc-stav');
  function ukazKluc() {
    const k = window.vandrolaKluc();
    document.getElementById('kluc-riadok').textContent = k ? riadokKluca(k) : po('Úložisko prehliadača kľúč neudrží.');
  }
  klucOdkaz.addEventListener('click', (e) => {
    e.preventDefault();
    klucOkno.hidden = !klucOkno.hidden;
    klucOdkaz.setAttribute('aria-expanded', String(!klucOkno.hidden));
    klucStav.textContent = '';
    if (!klucOkno.hidden) ukazKluc();
  });
  document.getElementById('kluc-zavri').addEventListener('click', () => {
    klucOkno.hidden = true;
    klucOdkaz.setAttribute('aria-expanded', 'false');
    term.focus();
  });
  // Taken in place of the one kept, which stays shown until then: the
  // player has it before it goes.
  document.getElementById('kluc-prevezmi').addEventListener('click', () => {
    const pole = document.getElementById('kluc-novy');
    let k;
    try {
      k = zRiadkuKluca(pole.value);
    } catch (e) {
      klucStav.textContent = po('Kľúč sa nedá prevziať: {0}.', e.message);
      return;
    }
    const stary = window.vandrolaKluc();
    try {
      localStorage.setItem('vandrola/kluc', k);
    } catch (e) {}
    if (window.vandrolaKluc() !== k) {
      klucStav.textContent = po('Úložisko prehliadača kľúč neprijalo.');
      return;
    }
    pole.value = '';
    ukazKluc();
    klucStav.textContent =
      po('Kľúč je prevzatý a platí od ďalšej hry.') + (stary && stary !== k ? ' ' + po('Doterajší bol {0}.', riadokKluca(stary)) : '');
  });

  // ---- the day's journey: how long its day lasts, in the player's time ----
  function ukazKoniecDna() {
    const p = document.getElementById('denna-cas');
    const ukaz = () => {
      const teraz = new Date();
      const koniec = new Date(Date.UTC(teraz.getUTCFullYear(), teraz.getUTCMonth(), teraz.getUTCDate() + 1));
      const min = Math.max(0, Math.ceil((koniec - teraz) / 60000));
      const o = koniec.toLocaleTimeString(jazyk === 'en' ? 'en-GB' : 'sk-SK', { hour: '2-digit', minute: '2-digit' });
      p.textContent = po('Denná cesta: dnešný deň sa skončí o {0} tvojho času, o {1} h {2} min.', o, Math.floor(min / 60), min % 60);
    };
    ukaz();
    p.hidden = false;
    setInterval(ukaz, 30000);
  }

  // ---- the address as the command line ----
  const argumenty = [];
  if (adresa.has('seed')) argumenty.push('--seed', adresa.get('seed'));
  if (adresa.has('scores')) argumenty.push('--scores');
  // A new game in the game's language; a recorded or followed one is in its own.
  if (jazyk !== 'sk' && !prehra) argumenty.push('--language', jazyk);
  // A replay never touches the table; a game here is always recorded.
  if (sleduje);
  else if (prehra) argumenty.push('--replay', 'nahravka');
  else if (!adresa.has('scores')) argumenty.push('--record', 'nahravka');
  if (adresa.has('speed')) rychlo(Number(adresa.get('speed')) || 0);
  document.getElementById('rychlost').hidden = !prehra;

  async function pripravNahravku() {
    const odkial = adresa.get('replay');
    if (!odkial) {
      // Loaded from a file: once, for this page.
      const b64 = sessionStorage.getItem(NAHRAVKA);
      sessionStorage.removeItem(NAHRAVKA);
      if (b64) nahravka = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      return;
    }
    const url = new URL(odkial, location.href);
    if (url.origin !== location.origin) {
      stav.textContent = po('Prehrať sa dá len nahrávka z tejto stránky.');
      return;
    }
    try {
      const r = await fetch(url);
      if (r.ok) nahravka = new Uint8Array(await r.arrayBuffer());
      else stav.textContent = po('Nahrávku sa nepodarilo stiahnuť ({0}).', r.status);
    } catch (e) {
      stav.textContent = po('Nahrávku sa nepodarilo stiahnuť.');
    }
  }

  window.Module = {
    arguments: argumenty,
    print: (t) => console.log(t),
    printErr: (t) => {
      console.error(t);
      // The world's failure is told already, in the page's words; any other
      // in the page's language, its details left in the browser's console.
      if (sleduje && t.startsWith('vandrola: ' + svetovy + ': game ' + cislo[0] + ': the server was lost: '))
        stav.textContent = po('Spojenie so svetovým serverom sa stratilo, hru číslo {0} už nemožno sledovať ďalej.', cislo[0]);
      else if (sleduje && t.startsWith('vandrola: ' + svetovy + ': game '))
        stav.textContent = po('Hru číslo {0} sa nedá sledovať (podrobnosti sú v konzole prehliadača).', cislo[0]);
      else if (svetovy && t.startsWith('vandrola: ' + svetovy + ': ')) return;
      else if (rozohrana && rozohrana.nahravka && t.startsWith('vandrola: nahravka: ')) {
        // A kept game that can't be played on is let go: the next is new.
        zabudniHru();
        stav.textContent = po('Rozohratú hru sa nepodarilo obnoviť, ďalšia hra bude nová.');
      } else if (t.startsWith('vandrola: ./desat.txt: ')) stav.textContent = po('Úložisko prehliadača nedovolí tabuľku uložiť.');
      else if (t.startsWith('vandrola: nahravka: '))
        stav.textContent = po('Nahrávka sa nedá prehrať: nie je to nahrávka tejto hry, alebo je poškodená.');
      else stav.textContent = po('Hra skončila chybou (podrobnosti sú v konzole prehliadača).');
    },
    // The game is loaded while the page asks what it is to play; it starts
    // once both are done.
    noInitialRun: true,
    // The code the page began to compile as it loaded; fetched again and
    // compiled whole where the server sent it as something else than wasm.
    instantiateWasm(imports, hotovy) {
      const kod = window.vandrolaWasm || Promise.reject(new Error('not compiled yet'));
      kod
        .catch(() =>
          fetch('vandrola.wasm', { credentials: 'same-origin' })
            .then((r) => r.arrayBuffer())
            .then((b) => WebAssembly.compile(b)),
        )
        .then((m) => WebAssembly.instantiate(m, imports))
        .then((i) => hotovy(i))
        .catch((e) => {
          stav.textContent = po('Hru sa nepodarilo načítať (podrobnosti sú v konzole prehliadača).');
          console.error(e);
        });
      return {};
    },
    onRuntimeInitialized: () => {
      pripravena = true;
      zacni();
    },
    vandrola: {
      citaj,
      zapis,
      tabulka,
      koniec,
      spi,
      get nahravka() {
        return nahravka;
      },
      riadok: (b) => {
        riadky.push(b);
        ulozHru();
      },
      // The game in progress: its recording cut to what the game keeps of
      // it, its ticket held, read back and let go, its journey's end.
      pokracuj(nechaj) {
        const b = spoj(riadky).slice(0, nechaj); // a last line cut short is dropped
        riadky.splice(0, riadky.length, b);
        ulozHru();
      },
      drz(p, n) {
        if (rozohrana === null) return;
        rozohrana.listok = text(p, n);
        ulozHru();
      },
      get listok() {
        return rozohrana && rozohrana.listok !== null ? kodovac.encode(rozohrana.listok) : null;
      },
      pusti() {
        if (rozohrana === null) return;
        rozohrana.listok = null;
        ulozHru();
      },
      dohrana: zabudniHru,
      kluc: () => window.vandrolaKluc(),
      zive,
      prud,
      kus,
      zavri,
      poziadaj,
      get odpoved() {
        return odpoved;
      },
      hlas,
      odloz,
      zabudni,
      ozvena: (b) => term.write(b), // as a terminal echoes what is typed
      riadky, // for the page's test
      term, // for the page's test
      skoncil: null, // the exit status once the game is over
      vystup: () => {
        const spolu = [];
        for (const b of vystup) for (const x of b) spolu.push(x);
        return spolu;
      },
    },
  };
  // The game starts once its recording, if any, is here, once it is known
  // whether a server serves the page, and once a game in progress, if any,
  // is found. A game of its own, not one of a given seed, then plays for
  // the world's table; one in progress plays on where it was left, for the
  // world when it was the world's.
  const hraSveta = !prehra && !adresa.has('scores') && !adresa.has('seed') && !adresa.has('offline');
  let dohodnute = false; // the options are settled
  let zacala = false;
  function zacni() {
    if (!pripravena || !dohodnute || zacala) return;
    zacala = true;
    Module.callMain(argumenty);
  }
  const hra = document.createElement('script');
  hra.src = 'vandrola.js';
  document.body.appendChild(hra);
  Promise.all([pripravNahravku(), hraSveta || sleduje ? server() : null, hladanie]).then(([, online, r]) => {
    const adresaSveta = new URL('.', location.href).href.replace(/\/$/, '');
    if (online) svetovy = adresaSveta;
    let svetova = online && hraSveta;
    if (sleduje) {
      if (!cislo) {
        stav.textContent = po('Sledovať sa dá hra s číslom zo zoznamu hier, ktoré sa práve hrajú.');
        return;
      }
      if (!online) {
        if (!stav.textContent) stav.textContent = po('Hry sa dajú sledovať len na stránke svetového servera.');
        return;
      }
      argumenty.push('--server', svetovy, '--watch', cislo[0]);
      document.getElementById('svet').hidden = false;
    } else if (r && r.nahravka) {
      // Played on from its recording, to the screen it was left at.
      rozohrana = r;
      nahravka = r.nahravka;
      riadky.push(r.nahravka);
      for (const v of ['--seed', '--language']) {
        const i = argumenty.indexOf(v);
        if (i >= 0) argumenty.splice(i, 2);
      }
      argumenty.splice(argumenty.indexOf('--record'), 2, '--resume', 'nahravka');
      // A world game plays on for its ticket even while its server can't be
      // reached: the world's failure is told, and the finished game is kept
      // for the next visit, as any world game's.
      svetova = online !== null && r.listok !== null;
      if (svetova) svetovy = adresaSveta;
    } else if (r) {
      rozohrana = r;
    }
    if (online) {
      klucOdkaz.hidden = false;
      document.getElementById('denna').hidden = false;
    }
    if (svetova) {
      argumenty.push('--server', svetovy);
      // The day's journey, unless one is played on for its kept ticket
      // (which names its day).
      if (adresa.has('denna') && !(r && r.nahravka)) {
        argumenty.push('--daily');
        ukazKoniecDna();
      }
      document.getElementById('svet').hidden = false;
      posliOdlozene();
      pumpuj();
    }
    dohodnute = true;
    zacni();
  });
})();
