// SPDX-License-Identifier: MIT
// The pages' language, which is the game's: the one the address asks for
// (?lang=en), kept by the browser for the next visit; else the one kept;
// else Slovak. Each page gives its lines and labels as their Slovak
// originals, with the English beside them.
'use strict';
(function () {
  const JAZYKY = ['sk', 'en'];
  const z = new URLSearchParams(location.search).get('lang');
  let kod = JAZYKY.includes(z) ? z : 'sk';
  try {
    if (JAZYKY.includes(z)) localStorage.setItem('vandrola/jazyk', z);
    const u = localStorage.getItem('vandrola/jazyk');
    if (JAZYKY.includes(u)) kod = u;
  } catch (e) {} // no storage: the address alone
  window.vandrolaJazyk = {
    kod,
    // A line, as its Slovak original with {0}, {1}… where its values go, in
    // the page's language (`slovnik`: the English by the Slovak).
    po: (slovnik) => (sk, ...h) => (kod === 'en' && slovnik[sk] ? slovnik[sk] : sk).replace(/\{(\d)\}/g, (_, i) => String(h[i])),
    // The page's own labels, each [selector, its text or null, its aria-label].
    stitky(zoznam) {
      if (kod !== 'en') return;
      document.documentElement.lang = 'en';
      for (const [kde, text, popis] of zoznam)
        for (const e of document.querySelectorAll(kde)) {
          if (text !== null) e.textContent = text;
          if (popis) e.setAttribute('aria-label', popis);
        }
    },
    // The link that changes it: this page, as it is, in the other language.
    prepinac(a) {
      const inak = kod === 'en' ? 'sk' : 'en';
      const p = new URLSearchParams(location.search);
      p.set('lang', inak);
      a.href = location.pathname + '?' + p.toString();
      a.textContent = inak === 'en' ? 'English' : 'Slovensky';
      a.lang = a.hreflang = inak;
    },
  };
})();
