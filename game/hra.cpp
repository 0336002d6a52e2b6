// SPDX-License-Identifier: MIT
#include "game/hra.h"

void stoj(Hra &h, Cast c) {
    h.cast = c;
    if (h.stoj) h.stoj();
}

// A day, from the part `cast` names on, each part told to `stoj` first.
static void den(Hra &h) {
    auto cast = [&h](Cast c) { stoj(h, c); };
    if (h.stoj) h.stoj();
    switch (h.cast) {
    case Cast::rano:
        h.s.den += 1;
        zmaz(h.k);
        h.d.hodiny = 12;
        rano(h);
        cast(Cast::hladaj);
        [[fallthrough]];
    case Cast::hladaj:
        hladaj(h);
        if (h.k.dosiel) return;
        cast(Cast::robota);
        [[fallthrough]];
    case Cast::robota:
        if (h.d.zarobok >= 20) robota(h);
        if (h.k.dosiel) return;
        cast(Cast::cestuj);
        [[fallthrough]];
    case Cast::cestuj:
    case Cast::prostriedok:
    case Cast::hodiny:
        if (h.d.hodiny > 0) {
            cestuj(h);
            if (h.basa || h.k.dosiel) return;
        }
        cast(Cast::vecer);
        [[fallthrough]];
    case Cast::vecer: vecer(h); h.s.energia += 50;
    }
    h.cast = Cast::rano;
}

static void hra(Hra &h) {
    if (!h.pokracuj) {
        zmaz(h.k);
        uvod(h);
        if (h.k.dosiel) return;
        text(h.k, "Pred cestou by si si mal nejaké peniaze z banky vytiahnuť.\n");
        bankomat(h); // free of hours and energy, and before any chance
        if (h.k.dosiel) return;
        if (h.semienko)
            h.r.stav = *h.semienko;
        else
            randomize(h.r, h.hodinky());
    }

    do {
        den(h);
        if (h.k.dosiel) return;
        if (h.basa) {
            freebuff(h.k);
            return;
        }
    } while (h.s.ostava > 0);

    // The bet: 80 days or fewer wins it.
    if (h.s.den <= 80)
        h.s.hotovost += 25000;
    else
        h.s.hotovost -= 5000;
    h.dohrana = true;
    zaver(h);
    if (h.k.dosiel) return;
    Koniec v = koniec(h.k, h.sklad, h.s.den, h.s.hotovost + h.s.banka);
    h.chyba = v.chyba;
    h.meno = v.meno;
    if (v.koniec_vstupu) return;
    freebuff(h.k);
}

int hraj(Hra &h) {
    hra(h);
    // Input has ended: leave the screen as it is, on a line of its own.
    if (h.k.dosiel) surovo(h.k, "\n");
    vyprazdni(h.k);
    return h.chyba.empty() ? 0 : 1;
}
