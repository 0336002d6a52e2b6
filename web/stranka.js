// SPDX-License-Identifier: MIT
// The page around the game: a terminal with a terminal's line discipline,
// the top-ten table in the browser's storage, and the address as options.
'use strict';
(function () {
  const DB = 'vandrola'; // the database, its one store and its one key
  const SKLAD = 'tabulka';
  const KLUC = 'desat.txt';
  const ZAMOK = 'vandrola/desat.txt'; // the Web Lock every tab takes for it
  const stav = document.getElementById('stav');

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
  // The 80 columns fit the width: the font shrinks until they do.
  function prisposob() {
    const miesto = document.documentElement.clientWidth - 12; // padding and border
    const sirka = () => okno.querySelector('.xterm-screen').getBoundingClientRect().width;
    let velkost = 16;
    term.options.fontSize = velkost;
    if (sirka() > miesto) {
      velkost = Math.max(4, Math.floor(((velkost * miesto) / sirka()) * 4) / 4);
      term.options.fontSize = velkost;
      for (let i = 0; i < 40 && sirka() > miesto && velkost > 4; ++i) {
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
    'aria-label': 'Odpoveď hre',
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
  let db = null;
  function otvorDb() {
    if (!db)
      db = new Promise((ok, zle) => {
        const r = indexedDB.open(DB, 1);
        r.onupgradeneeded = () => r.result.createObjectStore(SKLAD);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => zle(r.error);
      });
    return db;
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

  // The table as the game reads any file: first 150 bytes, defaults after.
  function akoHra(data) {
    const p = Module._malloc(data.length + 150);
    Module.HEAPU8.set(data, p);
    Module._vandrola_tabulka(p, data.length, p + data.length);
    const t = Module.HEAPU8.slice(p + data.length, p + data.length + 150);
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
    const data = new Uint8Array(await f.slice(0, 150).arrayBuffer());
    const t = akoHra(data);
    const pusti = await zamok('exclusive', 5000);
    if (!pusti) {
      stav.textContent = 'Tabuľku práve zapisuje iná hra, skús to znova.';
      return;
    }
    const ok = await uloz(t);
    pusti();
    stav.textContent = ok
      ? 'Tabuľka zo súboru ' + f.name + ' je načítaná.'
      : 'Úložisko prehliadača nedovolí tabuľku uložiť.';
  });

  function koniec(kod) {
    window.Module.vandrola.skoncil = kod;
    skoncena = true;
    term.options.cursorBlink = false;
    const odkaz = (href, text) => {
      const a = document.createElement('a');
      a.href = href;
      a.textContent = text;
      stav.append(document.createTextNode(stav.textContent ? ' ' : ''), a);
    };
    if (riadky.length > 0) document.getElementById('stiahni-nahravku').hidden = false;
    odkaz(location.pathname, 'Hrať znova'); // a new game, with a new seed
    if (adresa.has('seed'))
      odkaz(location.pathname + '?seed=' + encodeURIComponent(adresa.get('seed')), 'Tá istá hra ešte raz');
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
    nahravkaSubor.click();
  });
  nahravkaSubor.addEventListener('change', async () => {
    const f = nahravkaSubor.files[0];
    nahravkaSubor.value = '';
    if (!f) return;
    const b = new Uint8Array(await f.slice(0, 16 << 20).arrayBuffer());
    let text = '';
    for (const x of b) text += String.fromCharCode(x);
    try {
      sessionStorage.setItem(NAHRAVKA, btoa(text));
    } catch (e) {
      stav.textContent = 'Nahrávka je na tento prehliadač priveľká.';
      return;
    }
    location.search = '?replay';
  });

  // ---- the world's table, when a score server serves this page ----
  const text = (p, n) => new TextDecoder().decode(Module.HEAPU8.slice(p, p + n));
  let odpoved = new Uint8Array(0); // the last answer's body, or why there was none
  // A request to the server; its status, or 0 when there was no answer.
  async function poziadaj(m, mn, u, un, t, tn, l, ln, b, bn) {
    const hlavicky = {};
    if (tn) hlavicky['Content-Type'] = text(t, tn);
    if (ln) hlavicky.Authorization = 'Bearer ' + text(l, ln);
    const metoda = text(m, mn);
    const ac = new AbortController();
    const budik = setTimeout(() => ac.abort(), 20000);
    try {
      const r = await fetch(text(u, un), {
        method: metoda,
        headers: hlavicky,
        body: metoda === 'POST' ? Module.HEAPU8.slice(b, b + bn) : undefined,
        signal: ac.signal,
        cache: 'no-store',
        redirect: 'error',
      });
      odpoved = new Uint8Array(await r.arrayBuffer());
      return r.status;
    } catch (e) {
      odpoved = kodovac.encode(ac.signal.aborted ? 'no answer in 20 s' : 'the server cannot be reached');
      return 0;
    } finally {
      clearTimeout(budik);
    }
  }
  function oznam(p, n) {
    stav.textContent =
      'Svetová tabuľka nie je dostupná (' + text(p, n) + '), platí tabuľka prehliadača.';
  }
  let svetovy = ''; // the server this game plays for, if any
  // Served by a score server: its health answers on this page's path.
  async function server() {
    const ac = new AbortController();
    const budik = setTimeout(() => ac.abort(), 3000);
    try {
      const r = await fetch('api/v1/zdravie', { signal: ac.signal, cache: 'no-store' });
      return r.ok && (await r.json()).stav === 'ok';
    } catch (e) {
      return false;
    } finally {
      clearTimeout(budik);
    }
  }

  // ---- the address as the command line ----
  const adresa = new URLSearchParams(location.search);
  const argumenty = [];
  if (adresa.has('seed')) argumenty.push('--seed', adresa.get('seed'));
  if (adresa.has('scores')) argumenty.push('--scores');
  const prehra = adresa.has('replay');
  // A replay never touches the table; a game here is always recorded.
  if (prehra) argumenty.push('--replay', 'nahravka');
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
      stav.textContent = 'Prehrať sa dá len nahrávka z tejto stránky.';
      return;
    }
    try {
      const r = await fetch(url);
      if (r.ok) nahravka = new Uint8Array(await r.arrayBuffer());
      else stav.textContent = 'Nahrávku sa nepodarilo stiahnuť (' + r.status + ').';
    } catch (e) {
      stav.textContent = 'Nahrávku sa nepodarilo stiahnuť.';
    }
  }

  window.Module = {
    arguments: argumenty,
    print: (t) => console.log(t),
    printErr: (t) => {
      console.error(t);
      // The world's failure is told already, in the page's words.
      if (!(svetovy && t.startsWith('vandrola: ' + svetovy + ': '))) stav.textContent = t;
    },
    onRuntimeInitialized: () => (pripravena = true),
    vandrola: {
      citaj,
      zapis,
      tabulka,
      koniec,
      spi,
      get nahravka() {
        return nahravka;
      },
      riadok: (b) => riadky.push(b),
      poziadaj,
      get odpoved() {
        return odpoved;
      },
      oznam,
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
  // The game starts once its recording, if any, is here, and once it is
  // known whether a server serves the page: a game of its own, not one of
  // a given seed, then plays for the world's table.
  const hraSveta = !prehra && !adresa.has('scores') && !adresa.has('seed') && !adresa.has('offline');
  Promise.all([pripravNahravku(), hraSveta ? server() : false]).then(([, online]) => {
    if (online) {
      svetovy = new URL('.', location.href).href.replace(/\/$/, '');
      argumenty.push('--server', svetovy);
      document.getElementById('svet').hidden = false;
    }
    const hra = document.createElement('script');
    hra.src = 'vandrola.js';
    document.body.appendChild(hra);
  });
})();
