// SPDX-License-Identifier: MIT
// The world's table, ten a page: every result with its name, days, money
// and date, and a link that plays its recording in the page's terminal.
// `?vysledok=ID` opens the page that holds that result, marked as the
// player's own; `?hrac=ID` lists one player's results. Each name links to
// its player's list, and this browser's player's own results are marked.
'use strict';
(function () {
  // The page's lines in English, by their Slovak originals; its labels.
  const ANGLICKY = {
    "Výsledky jedného hráča": "One player's results",
    "odpoveď servera je väčšia ako 1 MiB": "the server's answer is over 1 MiB",
    "odpoveď servera nie je JSON": "the server's answer is not JSON",
    "odpoveď servera nemá tvar zoznamu": "the server's answer is not a list",
    "Svetová tabuľka nie je dostupná ({0}).": "The world table is not available ({0}).",
    "tvoj výsledok": "your result",
    "Výsledky hráča {0}": "The results of player {0}",
    "Pozrieť": "Watch",
    "Pozrieť hru {0}. miesta": "Watch the game in place {0}",
    "Strana {0} z {1}, {2} hier.": "Page {0} of {1}, {2} games.",
    "Zoznam hier, ktoré sa práve hrajú, nie je dostupný ({0}).": "The list of the games being played is not available ({0}).",
    " (pred {0} min)": " ({0} min ago)",
    "Sledovať": "Follow",
    "Sledovať hru {0}": "Follow game {0}",
    "Práve sa hrá 1 hra.": "1 game is being played.",
    "Práve sa hrá {0} hry.": "{0} games are being played.",
    "Práve sa hrá {0} hier.": "{0} games are being played.",
    " Zobrazených je {0} najsledovanejších.": " The {0} most watched are shown.",
    "Práve sa nehrá žiadna hra.": "No game is being played.",
    "Denná tabuľka nie je dostupná ({0}).": "The day's table is not available ({0}).",
    "Pozrieť hru {0}. miesta dňa {1}": "Watch the game in place {0} of {1}",
    "Cesta": "Journey",
    "Cesta hry {0}. miesta dňa {1} deň po dni": "The journey of the game in place {0} of {1}, day by day",
    "po skončení dňa": "once the day is over",
    "Deň {0}: 1 cesta.": "{0}: 1 journey.",
    "Deň {0}: {1} cesty.": "{0}: {1} journeys.",
    "Deň {0}: {1} ciest.": "{0}: {1} journeys.",
    "načierno": "without a ticket",
    "pokuta": "fined",
    "basa": "jail",
    "zrútil sa": "collapsed",
    "{0}. deň: {1}": "day {0}: {1}",
    "Modrá: kilometre, ktoré ostávajú (zo {0}), žltá: peniaze pri sebe (od {1} do {2}), červené body: dni, keď sa niečo stalo. ": "Blue: the kilometres to go (of {0}), yellow: the cash held (from {1} to {2}), red dots: the days something happened. ",
    "1 deň, po {0}. deň.": "1 day, up to day {0}.",
    "{0} dni, po {1}. deň.": "{0} days, up to day {1}.",
    "{0} dní, po {1}. deň.": "{0} days, up to day {1}.",
  };
  const jazyk = window.vandrolaJazyk.kod;
  const po = window.vandrolaJazyk.po(ANGLICKY);
  window.vandrolaJazyk.stitky([
    ['title', 'Vandrola: the world table'],
    ['h1', 'World table'],
    ['#svetova > p:first-of-type', "Every game here the server replayed and verified. The link by a game plays it in the terminal; the link on a name shows all that player's results."],
    ['#cely', 'The whole world table'],
    ['#vysledky th:nth-child(1), #denne th:nth-child(1)', 'Rank'],
    ['#vysledky th:nth-child(2), #denne th:nth-child(2)', 'Name'],
    ['#vysledky th:nth-child(3), #denne th:nth-child(3)', 'Days'],
    ['#vysledky th:nth-child(4), #denne th:nth-child(4)', 'Money'],
    ['#vysledky th:nth-child(5)', 'Date'],
    ['#vysledky th:nth-child(6), #denne th:nth-child(6)', 'Game'],
    ['#denne th:nth-child(5)', 'Days in a row'],
    ['#predosla', 'Previous page'],
    ['#dalsia', 'Next page'],
    ['#cesta-nadpis', 'The journey day by day'],
    ['#cesta summary', 'The table of days'],
    ['#dni th:nth-child(1)', 'Day'],
    ['#dni th:nth-child(2)', 'Km to go'],
    ['#dni th:nth-child(3)', 'Cash held'],
    ['#dni th:nth-child(4)', 'What happened'],
    ['#denna-nadpis', "The day's journey"],
    ['#denna-popis', 'Each day (UTC) one journey for all, once a day: '],
    ['#denna-odkaz', "play today's"],
    ['#denna-koniec', "; a day's games can be watched once the day is over."],
    ['#den-pred', 'Previous day'],
    ['#den-po', 'Next day'],
    ['#zive-nadpis', 'Being played'],
    ['#zive-popis', 'A link shows a game being played in the terminal from its start, then move by move as it is played.'],
    ['#zive th:nth-child(1)', 'Game'],
    ['#zive th:nth-child(2)', 'Began'],
    ['#zive th:nth-child(3)', 'Day'],
    ['#zive th:nth-child(4)', 'Km to go'],
    ['#zive th:nth-child(5)', 'Watchers'],
    ['#zive th:nth-child(6)', 'Last'],
    ['#zive th:nth-child(7)', 'Follow'],
    ['#hraj', 'Play'],
  ]);
  window.vandrolaJazyk.prepinac(document.getElementById('jazyk'));
  const KOLKO = 10;
  const parametre = new URLSearchParams(location.search);
  const hrac = /^[0-9a-f]{16}$/.test(parametre.get('hrac') || '') ? parametre.get('hrac') : null;
  if (hrac !== null) {
    document.querySelector('h1').textContent = po('Výsledky jedného hráča');
    document.getElementById('cely').hidden = false;
  }
  // This browser's player, as the server names them: a hash of a hash of
  // the key, computed where the browser can (a secure context).
  const hex = (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join('');
  const ja = (async () => {
    try {
      const k = localStorage.getItem('vandrola/kluc');
      if (!/^[0-9a-f]{64}$/.test(k || '') || !crypto.subtle) return null;
      const bajty = Uint8Array.from(k.match(/../g), (x) => parseInt(x, 16));
      const vlastnik = hex(await crypto.subtle.digest('SHA-256', bajty));
      return hex(await crypto.subtle.digest('SHA-256', new TextEncoder().encode('vandrola hrac ' + vlastnik))).slice(0, 16);
    } catch (e) {
      return null;
    }
  })();
  const telo = document.querySelector('#vysledky tbody');
  const strana = document.getElementById('strana');
  const predosla = document.getElementById('predosla');
  const dalsia = document.getElementById('dalsia');

  // A name's cell: the name (text, or a link to its player's results), and
  // "(ty)" when it is this browser's player's own.
  function menoBunka(meno, ty) {
    const td = document.createElement('td');
    td.append(meno);
    if (ty) {
      const s = document.createElement('span');
      s.className = 'ty';
      s.textContent = ' (ty)';
      td.append(s);
    }
    return td;
  }

  function bunka(riadok, obsah) {
    const td = document.createElement('td');
    if (obsah instanceof Node) td.append(obsah);
    else td.textContent = obsah; // names are text, never markup
    riadok.append(td);
  }

  // The server's answer to `cesta`, read as JSON to the bound of any answer
  // (as the game reads them); thrown with why when it is not a success, is
  // over the bound, or is not JSON with `pole` an array in it.
  const NAJVIAC = 1 << 20;
  async function ziskaj(cesta, pole = null) {
    const ac = new AbortController();
    const r = await fetch(cesta, { cache: 'no-store', signal: ac.signal });
    if (!r.ok) throw new Error(String(r.status));
    const citac = r.body.getReader();
    const kusy = [];
    for (let n = 0; ; ) {
      const { done, value } = await citac.read();
      if (done) break;
      n += value.length;
      if (n > NAJVIAC) {
        ac.abort();
        throw new Error(po('odpoveď servera je väčšia ako 1 MiB'));
      }
      kusy.push(value);
    }
    let j;
    try {
      j = JSON.parse(new TextDecoder().decode(await new Blob(kusy).arrayBuffer()));
    } catch (e) {
      throw new Error(po('odpoveď servera nie je JSON'));
    }
    if (pole !== null && !(j && Array.isArray(j[pole]))) throw new Error(po('odpoveď servera nemá tvar zoznamu'));
    return j;
  }

  async function ukaz(n) {
    let j;
    const moj = await ja;
    try {
      const zoznam = hrac !== null ? '@CESTA_HRACOV@/' + hrac : '@CESTA_VYSLEDKOV@';
      j = await ziskaj(zoznam + '?kolko=' + KOLKO + '&strana=' + n, 'vysledky');
    } catch (e) {
      strana.textContent = po('Svetová tabuľka nie je dostupná ({0}).', e.message);
      return;
    }
    telo.replaceChildren();
    // What the page holds, no more, whatever the server sends.
    for (const v of j.vysledky.slice(0, KOLKO)) {
      const tr = document.createElement('tr');
      if (v.id === tvoj) {
        tr.className = 'tvoj';
        tr.setAttribute('aria-current', 'true');
      }
      bunka(tr, v.poradie + '.');
      // A result beyond the ten was never asked for a name: marked, not blank.
      let meno = v.meno;
      if (!meno) {
        meno = document.createElement('i');
        meno.className = 'bez-mena';
        meno.textContent = v.id === tvoj ? po('tvoj výsledok') : 'bez mena';
      }
      const hracov = typeof v.hrac === 'string' && /^[0-9a-f]{16}$/.test(v.hrac);
      if (hracov && hrac === null) {
        const a = document.createElement('a');
        a.href = 'svet.html?hrac=' + v.hrac;
        a.append(meno);
        a.setAttribute('aria-label', po('Výsledky hráča {0}', v.meno || 'bez mena'));
        meno = a;
      }
      if (hracov && v.hrac === moj) tr.classList.add('vlastny');
      tr.append(menoBunka(meno, hracov && v.hrac === moj));
      bunka(tr, String(v.dni));
      bunka(tr, String(v.penazi));
      bunka(tr, new Date(v.cas * 1000).toLocaleDateString(jazyk === 'en' ? 'en-GB' : 'sk-SK'));
      const a = document.createElement('a');
      a.href = 'index.html?replay=' + encodeURIComponent('@CESTA_VYSLEDKOV@/' + v.id + '/nahravka');
      a.textContent = po('Pozrieť');
      a.setAttribute('aria-label', po('Pozrieť hru {0}. miesta', v.poradie));
      bunka(tr, a);
      telo.append(tr);
    }
    const oznaceny = telo.querySelector('tr.tvoj');
    if (oznaceny) oznaceny.scrollIntoView({ block: 'center' });
    const spolu = Number.isInteger(j.spolu) ? j.spolu : j.vysledky.length;
    const stran = Math.max(1, Math.ceil(spolu / KOLKO));
    strana.textContent = po('Strana {0} z {1}, {2} hier.', n, stran, spolu);
    predosla.hidden = n <= 1;
    dalsia.hidden = n >= stran;
    predosla.onclick = (e) => {
      e.preventDefault();
      ukaz(n - 1);
    };
    dalsia.onclick = (e) => {
      e.preventDefault();
      ukaz(n + 1);
    };
  }
  // The games being played, asked again every 10 s, the server's first
  // page of them (the most watched first, then the last added to, none
  // idle ten minutes): each links to its game followed in the page's
  // terminal, with how long it has been idle.
  const ZIVYCH = 100;
  const zive = document.querySelector('#zive tbody');
  const zivyStav = document.getElementById('zive-stav');
  const cas = (s) => new Date(s * 1000).toLocaleTimeString(jazyk === 'en' ? 'en-GB' : 'sk-SK', { hour: '2-digit', minute: '2-digit' });
  async function ukazZive() {
    let j;
    try {
      j = await ziskaj('@CESTA_ZIVYCH@', 'hry');
    } catch (e) {
      zivyStav.textContent = po('Zoznam hier, ktoré sa práve hrajú, nie je dostupný ({0}).', e.message);
      return;
    }
    zive.replaceChildren();
    const hry = j.hry.slice(0, ZIVYCH);
    for (const h of hry) {
      const tr = document.createElement('tr');
      bunka(tr, String(h.id));
      bunka(tr, cas(h.zaciatok));
      bunka(tr, String(h.den));
      bunka(tr, String(h.ostava));
      bunka(tr, String(h.divaci));
      const necinna = Number.isInteger(h.posledne) ? Math.floor(Date.now() / 1000) - h.posledne : 0;
      bunka(tr, cas(h.posledne) + (necinna >= 60 ? po(' (pred {0} min)', Math.floor(necinna / 60)) : ''));
      const a = document.createElement('a');
      a.href = 'index.html?watch=' + h.id;
      a.textContent = po('Sledovať');
      a.setAttribute('aria-label', po('Sledovať hru {0}', h.id));
      bunka(tr, a);
      zive.append(tr);
    }
    const n = Number.isInteger(j.spolu) ? j.spolu : hry.length;
    zivyStav.textContent = n
      ? (n === 1 ? po('Práve sa hrá 1 hra.') : n < 5 ? po('Práve sa hrá {0} hry.', n) : po('Práve sa hrá {0} hier.', n)) +
        (n > hry.length ? po(' Zobrazených je {0} najsledovanejších.', hry.length) : '')
      : po('Práve sa nehrá žiadna hra.');
  }
  ukazZive();
  setInterval(ukazZive, 10000);

  // A day's board (?den=YYYY-MM-DD, else today by the server's clock): its
  // first ten with their streaks, and the days before it. A day's games
  // are there to watch once it has ended.
  const denne = document.querySelector('#denne tbody');
  const dennyStav = document.getElementById('denna-stav');
  const denPred = document.getElementById('den-pred');
  const denPo = document.getElementById('den-po');
  const posun = (d, o) => new Date(Date.parse(d + 'T00:00:00Z') + o * 86400000).toISOString().slice(0, 10);
  async function ukazDen(den) {
    let j;
    try {
      j = await ziskaj('@CESTA_DENNYCH@' + (den ? '/' + den : '') + '?kolko=' + KOLKO, 'vysledky');
    } catch (e) {
      dennyStav.textContent = po('Denná tabuľka nie je dostupná ({0}).', e.message);
      return;
    }
    const d = typeof j.den === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(j.den) ? j.den : null;
    if (!d) {
      dennyStav.textContent = po('Denná tabuľka nie je dostupná ({0}).', po('odpoveď servera nemá tvar zoznamu'));
      return;
    }
    const dnes = new Date().toISOString().slice(0, 10);
    const skoncil = d < dnes;
    denne.replaceChildren();
    const moj = await ja;
    for (const v of j.vysledky.slice(0, KOLKO)) {
      const tr = document.createElement('tr');
      bunka(tr, v.poradie + '.');
      tr.append(menoBunka(v.meno || 'bez mena', typeof v.hrac === 'string' && v.hrac === moj));
      bunka(tr, String(v.dni));
      bunka(tr, String(v.penazi));
      bunka(tr, String(Number.isInteger(v.seria) ? v.seria : 1));
      if (skoncil) {
        // Its replay, and its journey drawn on its own page.
        const td = document.createElement('td');
        const a = document.createElement('a');
        a.href = 'index.html?replay=' + encodeURIComponent('@CESTA_VYSLEDKOV@/' + v.id + '/nahravka');
        a.textContent = po('Pozrieť');
        a.setAttribute('aria-label', po('Pozrieť hru {0}. miesta dňa {1}', v.poradie, d));
        const c = document.createElement('a');
        c.href = 'svet.html?vysledok=' + v.id + '#cesta';
        c.textContent = po('Cesta');
        c.setAttribute('aria-label', po('Cesta hry {0}. miesta dňa {1} deň po dni', v.poradie, d));
        td.append(a, ' ', c);
        tr.append(td);
      } else bunka(tr, po('po skončení dňa'));
      denne.append(tr);
    }
    const spolu = Number.isInteger(j.spolu) ? j.spolu : j.vysledky.length;
    dennyStav.textContent =
      spolu === 1 ? po('Deň {0}: 1 cesta.', d) : spolu >= 2 && spolu < 5 ? po('Deň {0}: {1} cesty.', d, spolu) : po('Deň {0}: {1} ciest.', d, spolu);
    denPred.onclick = (e) => {
      e.preventDefault();
      ukazDen(posun(d, -1));
    };
    denPo.hidden = !skoncil;
    denPo.onclick = (e) => {
      e.preventDefault();
      ukazDen(posun(d, 1));
    };
  }
  const denParam = parametre.get('den');
  ukazDen(/^\d{4}-\d{2}-\d{2}$/.test(denParam || '') ? denParam : null);

  // A result's journey, day by day as the game's own code replays it: the
  // kilometres left and the cash at each day's start, and what befell the
  // player; drawn, and told in a table behind the drawing.
  const UDALOSTI = { nacierno: po('načierno'), pokuta: po('pokuta'), basa: po('basa'), kolaps: po('zrútil sa') };
  async function ukazCestu(id) {
    let j;
    try {
      j = await ziskaj('@CESTA_VYSLEDKOV@/' + id + '/cesta', 'dni');
    } catch (e) {
      return; // no journey to draw: the table of results says the rest
    }
    const dni = j.dni.filter((d) => Number.isInteger(d.den) && Number.isInteger(d.ostava) && Number.isInteger(d.penazi));
    if (!dni.length) return;
    const NS = 'http://www.w3.org/2000/svg';
    const graf = document.getElementById('graf');
    const S = 640, V = 220, O = 10;
    const x = (i) => O + (dni.length > 1 ? (i * (S - 2 * O)) / (dni.length - 1) : (S - 2 * O) / 2);
    const maxKm = Math.max(1, ...dni.map((d) => d.ostava));
    const peniaze = dni.map((d) => d.penazi);
    const lo = Math.min(0, ...peniaze), hi = Math.max(1, ...peniaze);
    const yKm = (v) => V - O - ((V - 2 * O) * v) / maxKm;
    const yP = (v) => V - O - ((V - 2 * O) * (v - lo)) / (hi - lo || 1);
    const ciara = (trieda, y) => {
      const c = document.createElementNS(NS, 'polyline');
      c.setAttribute('class', trieda);
      c.setAttribute('points', dni.map((d, i) => x(i).toFixed(1) + ',' + y(d).toFixed(1)).join(' '));
      graf.append(c);
    };
    graf.replaceChildren();
    ciara('km', (d) => yKm(d.ostava));
    ciara('peniaze', (d) => yP(d.penazi));
    const telo_ = document.querySelector('#dni tbody');
    telo_.replaceChildren();
    dni.forEach((d, i) => {
      const u = Array.isArray(d.udalosti) ? d.udalosti.filter((x) => UDALOSTI[x]).map((x) => UDALOSTI[x]) : [];
      if (u.length) {
        const b = document.createElementNS(NS, 'circle');
        b.setAttribute('class', 'udalost');
        b.setAttribute('cx', x(i).toFixed(1));
        b.setAttribute('cy', yKm(d.ostava).toFixed(1));
        b.setAttribute('r', '4');
        const t = document.createElementNS(NS, 'title');
        t.textContent = po('{0}. deň: {1}', d.den, u.join(', '));
        b.append(t);
        graf.append(b);
      }
      const tr = document.createElement('tr');
      bunka(tr, String(d.den));
      bunka(tr, String(d.ostava));
      bunka(tr, String(d.penazi));
      bunka(tr, u.join(', '));
      telo_.append(tr);
    });
    document.getElementById('cesta-popis').textContent =
      po('Modrá: kilometre, ktoré ostávajú (zo {0}), žltá: peniaze pri sebe (od {1} do {2}), červené body: dni, keď sa niečo stalo. ', maxKm, lo, hi) +
      (dni.length === 1
        ? po('1 deň, po {0}. deň.', dni[0].den)
        : dni.length < 5
          ? po('{0} dni, po {1}. deň.', dni.length, dni[dni.length - 1].den)
          : po('{0} dní, po {1}. deň.', dni.length, dni[dni.length - 1].den));
    document.getElementById('cesta').hidden = false;
  }

  // The player's own result: its page found by its rank.
  const hladany = Number(parametre.get('vysledok'));
  const tvoj = Number.isInteger(hladany) && hladany > 0 ? hladany : null;
  (async () => {
    let n = 1;
    if (tvoj !== null)
      try {
        const j = await ziskaj('@CESTA_VYSLEDKOV@/' + tvoj);
        // A day's journey is ranked on its day's board, which is shown.
        if (j && typeof j.den === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(j.den)) ukazDen(j.den);
        else if (j && Number.isInteger(j.poradie)) n = Math.ceil(j.poradie / KOLKO);
      } catch (e) {}
    if (tvoj !== null) ukazCestu(tvoj);
    ukaz(n);
  })();
})();
