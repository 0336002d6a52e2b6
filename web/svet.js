// SPDX-License-Identifier: MIT
// The world's table, ten a page: every result with its name, days, money
// and date, and a link that plays its recording in the page's terminal.
// `?vysledok=ID` opens the page that holds that result, marked as the
// player's own.
'use strict';
(function () {
  const KOLKO = 10;
  const telo = document.querySelector('#vysledky tbody');
  const strana = document.getElementById('strana');
  const predosla = document.getElementById('predosla');
  const dalsia = document.getElementById('dalsia');

  function bunka(riadok, obsah) {
    const td = document.createElement('td');
    if (obsah instanceof Node) td.append(obsah);
    else td.textContent = obsah; // names are text, never markup
    riadok.append(td);
  }

  // The server's answer to `cesta`, read as JSON; thrown with its status
  // when it is not a success.
  async function ziskaj(cesta) {
    const r = await fetch(cesta, { cache: 'no-store' });
    if (!r.ok) throw new Error(String(r.status));
    return r.json();
  }

  async function ukaz(n) {
    let j;
    try {
      j = await ziskaj('api/v1/vysledky?kolko=' + KOLKO + '&strana=' + n);
    } catch (e) {
      strana.textContent = 'Svetová tabuľka nie je dostupná (' + e.message + ').';
      return;
    }
    telo.replaceChildren();
    for (const v of j.vysledky) {
      const tr = document.createElement('tr');
      if (v.id === tvoj) {
        tr.className = 'tvoj';
        tr.setAttribute('aria-current', 'true');
      }
      bunka(tr, v.poradie + '.');
      // A result beyond the ten was never asked for a name: marked, not blank.
      if (v.meno) bunka(tr, v.meno);
      else {
        const i = document.createElement('i');
        i.className = 'bez-mena';
        i.textContent = v.id === tvoj ? 'tvoj výsledok' : 'bez mena';
        bunka(tr, i);
      }
      bunka(tr, String(v.dni));
      bunka(tr, String(v.penazi));
      bunka(tr, new Date(v.cas * 1000).toLocaleDateString('sk-SK'));
      const a = document.createElement('a');
      a.href = 'index.html?replay=' + encodeURIComponent('api/v1/vysledky/' + v.id + '/nahravka');
      a.textContent = 'Pozrieť';
      a.setAttribute('aria-label', 'Pozrieť hru ' + v.poradie + '. miesta');
      bunka(tr, a);
      telo.append(tr);
    }
    const moj = telo.querySelector('tr.tvoj');
    if (moj) moj.scrollIntoView({ block: 'center' });
    const stran = Math.max(1, Math.ceil(j.spolu / KOLKO));
    strana.textContent = 'Strana ' + n + ' z ' + stran + ', ' + j.spolu + ' hier.';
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
  // The games being played, asked again every 10 s: each links to its
  // game followed in the page's terminal.
  const zive = document.querySelector('#zive tbody');
  const zivyStav = document.getElementById('zive-stav');
  const cas = (s) => new Date(s * 1000).toLocaleTimeString('sk-SK', { hour: '2-digit', minute: '2-digit' });
  async function ukazZive() {
    let j;
    try {
      j = await ziskaj('api/v1/zive');
    } catch (e) {
      zivyStav.textContent = 'Zoznam hier, ktoré sa práve hrajú, nie je dostupný (' + e.message + ').';
      return;
    }
    zive.replaceChildren();
    for (const h of j.hry) {
      const tr = document.createElement('tr');
      bunka(tr, String(h.id));
      bunka(tr, cas(h.zaciatok));
      bunka(tr, String(h.den));
      bunka(tr, String(h.ostava));
      bunka(tr, String(h.divaci));
      bunka(tr, cas(h.posledne));
      const a = document.createElement('a');
      a.href = 'index.html?watch=' + h.id;
      a.textContent = 'Sledovať';
      a.setAttribute('aria-label', 'Sledovať hru ' + h.id);
      bunka(tr, a);
      zive.append(tr);
    }
    zivyStav.textContent = j.hry.length ? 'Práve sa hrá ' + j.hry.length + (j.hry.length === 1 ? ' hra.' : j.hry.length < 5 ? ' hry.' : ' hier.') : 'Práve sa nehrá žiadna hra.';
  }
  ukazZive();
  setInterval(ukazZive, 10000);

  // The player's own result: its page found by its rank.
  const hladany = Number(new URLSearchParams(location.search).get('vysledok'));
  const tvoj = Number.isInteger(hladany) && hladany > 0 ? hladany : null;
  (async () => {
    let n = 1;
    if (tvoj !== null)
      try {
        const j = await ziskaj('api/v1/vysledky/' + tvoj);
        if (j && Number.isInteger(j.poradie)) n = Math.ceil(j.poradie / KOLKO);
      } catch (e) {}
    ukaz(n);
  })();
})();
