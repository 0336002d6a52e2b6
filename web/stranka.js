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
  term.open(document.getElementById('terminal'));
  term.focus();

  // ---- line discipline: echo, erase, lines handed over on Enter ----
  const kodovac = new TextEncoder();
  let riadok = []; // the characters of the line being typed
  const poslane = []; // lines handed over and not yet read; null: end of input
  let caka = null; // the game's read, waiting for a line

  function posli(bajty) {
    poslane.push(bajty);
    if (caka) {
      const c = caka;
      caka = null;
      c();
    }
  }

  function pisane(data) {
    if (data.startsWith('\x1b')) return; // cursor and function keys are no part of a line
    for (const z of data) {
      if (z === '\r' || z === '\n') {
        term.write('\r\n');
        posli(kodovac.encode(riadok.join('') + '\n'));
        riadok = [];
      } else if (z === '\x7f' || z === '\b') {
        if (riadok.length > 0) {
          riadok.pop(); // one character, however many bytes it takes
          term.write('\b \b');
        }
      } else if (z === '\x04') {
        // Ctrl-D hands over the line as it is; on an empty line, the end.
        posli(riadok.length > 0 ? kodovac.encode(riadok.join('')) : null);
        riadok = [];
      } else if (z === '\x15') {
        term.write('\b \b'.repeat(riadok.length));
        riadok = [];
      } else if (z === '\x03') {
        term.write('^C\r\n');
        riadok = [];
        posli(null);
      } else if (z >= ' ') {
        riadok.push(z);
        term.write(z);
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
    // The in-memory file takes the stored table, when there is one.
    async obnov(cesta) {
      const b = await precitaj();
      if (!b) return;
      let teraz = null;
      try {
        teraz = Module.FS.readFile(cesta);
      } catch (e) {}
      if (teraz && teraz.length === b.length && teraz.every((x, i) => x === b[i])) return;
      Module.FS.writeFile(cesta, b);
    },
    // The game's flush: the file into storage; false when storage refused it.
    uloz(cesta) {
      return uloz(Module.FS.readFile(cesta));
    },
    ulozena: precitaj, // the stored bytes, or null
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
    const a = document.createElement('a');
    a.href = location.pathname + location.search;
    a.textContent = 'Hrať znova';
    stav.append(document.createTextNode(stav.textContent ? ' ' : ''), a);
  }

  // ---- the address as the command line ----
  const adresa = new URLSearchParams(location.search);
  const argumenty = [];
  if (adresa.has('seed')) argumenty.push('--seed', adresa.get('seed'));
  if (adresa.has('scores')) argumenty.push('--scores');

  window.Module = {
    arguments: argumenty,
    print: (t) => console.log(t),
    printErr: (t) => {
      console.error(t);
      stav.textContent = t;
    },
    onRuntimeInitialized: () => (pripravena = true),
    vandrola: {
      citaj,
      zapis,
      tabulka,
      koniec,
      skoncil: null, // the exit status once the game is over
      vystup: () => {
        const spolu = [];
        for (const b of vystup) for (const x of b) spolu.push(x);
        return spolu;
      },
    },
  };
})();
