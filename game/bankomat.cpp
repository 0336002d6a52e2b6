#include <climits>

#include "game/hra.h"

void bankomat(Hra &h) {
    Stav &s = h.s;
    pis(h.k, "Máš tam %ld peňazí. Koľko si vezmeš? > ", static_cast<long>(s.banka));
    // Saturated to the 32-bit range: an amount beyond it is refused, never wrapped.
    auto x = cislo(h.k, INT32_MIN, INT32_MAX);
    freebuff(h.k);
    if (x && *x >= 0 && *x <= s.banka) {
        s.hotovost += static_cast<int32_t>(*x);
        s.banka -= static_cast<int32_t>(*x);
        pis(h.k, "Teraz máš pri sebe %ld peňazí.\n\n", static_cast<long>(s.hotovost));
    } else {
        text(h.k, "Nejak si to netrafil.\n\n");
        freebuff(h.k);
    }
}

void hladaj(Hra &h) {
    text(h.k, "Chceš nájsť bankomat ?(A/N) > ");
    h.d.c = static_cast<int16_t>(znak(h.k));
    if (!ano(h.d.c)) {
        freebuff(h.k);
        return;
    }
    // The search always comes first in the day, so the hours are set, not taken.
    switch (random(h.r, 3) + 1) {
    case 1:
        h.d.hodiny = 11;
        text(h.k, "Za takú hodinku si našiel fungujúci bankomat.\n");
        h.s.popen += 1;
        h.s.energia -= 5;
        break;
    case 2:
        h.d.hodiny = 10;
        text(h.k, "Dve hodiny si strávil v tej blbej banke plnej tupcov.\n");
        h.s.popen += 2;
        h.s.energia -= 20;
        break;
    default:
        h.d.hodiny = 9;
        text(h.k, "Bankomaty tu asi nepoznajú a kým si našiel jedinú banku tu na okolí,\n");
        text(h.k, "tri hodiny boli fuč. ");
        h.s.popen += 3;
        h.s.energia -= 25;
        break;
    }
    freebuff(h.k);
    bankomat(h);
}
