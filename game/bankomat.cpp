// SPDX-License-Identifier: MIT
#include <climits>

#include "game/hra.h"

void bankomat(Hra &h) {
    Stav &s = h.s;
    pis_n(h.k, s.banka, "Máš tam %ld peňazí. Koľko si vezmeš? > ",
          "Máš tam %ld peňazí. Koľko si vezmeš? > ", static_cast<long>(s.banka));
    // Saturated: an amount beyond any balance is refused, never wrapped.
    auto x = cislo(h.k, LONG_MIN, LONG_MAX);
    freebuff(h.k);
    if (h.k.dosiel) return;
    if (x && *x >= 0 && *x <= s.banka) {
        s.hotovost += *x;
        s.banka -= *x;
        pis_n(h.k, s.hotovost, "Teraz máš pri sebe %ld peňazí.\n\n",
              "Teraz máš pri sebe %ld peňazí.\n\n", static_cast<long>(s.hotovost));
    } else {
        text(h.k, "Nejak si to netrafil.\n\n");
        freebuff(h.k);
    }
}

namespace {

struct Hladanie {
    int16_t hodiny; // left of the day after the search
    const char *text;
    int16_t energia;
};

// By the hours the search took.
const Hladanie hladania[3] = {
    {11, N_("Za takú hodinku si našiel fungujúci bankomat.\n"), 5},
    {10, N_("Dve hodiny si strávil v tej blbej banke plnej tupcov.\n"), 20},
    {9,
     N_("Bankomaty tu asi nepoznajú a kým si našiel jedinú banku tu na okolí,\ntri hodiny boli "
        "fuč. "),
     25},
};

} // namespace

void hladaj(Hra &h) {
    text(h.k, "Chceš nájsť bankomat ?(A/N) > ");
    h.d.c = static_cast<int16_t>(znak(h.k));
    if (!ano(h.k, h.d.c)) {
        freebuff(h.k);
        return;
    }
    // The search always comes first in the day, so the hours are set, not taken.
    int hodin = random(h.r, 3) + 1;
    const Hladanie &r = hladania[hodin - 1];
    h.d.hodiny = r.hodiny;
    text(h.k, r.text);
    h.s.popen += static_cast<int16_t>(hodin);
    h.s.energia -= r.energia;
    freebuff(h.k);
    if (h.k.dosiel) return;
    bankomat(h);
}
