// SPDX-License-Identifier: MIT
#include <cstdint>

#include "game/hra.h"

namespace {

struct Epizoda {
    const char *prvy;  // printed with the hours and their word
    const char *druhy; // may be none
    int16_t za_hodinu; // energy per hour
};

// TRANSLATORS: each job's first line takes the hours worked and their word.
const Epizoda latriny = {N_("%d %s si čistil latríny, len preto, aby ich potom\n"),
                         N_("nejaký holywoodsky macher vyhodil do vzduchu.\n"), 10};
const Epizoda lopata = {N_("%d %s si sa opieral o lopatu a sem tam si sa tváril\n"),
                        N_("že aj pracuješ.\n"), 2};
const Epizoda krumple = {N_("%d %s si čistil krumple. Už ich máš pokrk.\n"), nullptr, 9};
const Epizoda porno = {N_("%d %s si nakrúcal nejaké tvrdé porno. Partnerka\n"),
                       N_("nebola nič moc.\n"), 15};
const Epizoda spermobanka = {N_("%d %s si sa o čosi pokúšal v spermobanke. Ale\n"),
                             N_("podarilo sa.\n"), 15};
const Epizoda banka = {N_("%d %s si šaškoval pred bankou, ktorú tvoji zamestnávatelia\n"),
                       N_("práve vykrádali.\n"), 7};
const Epizoda hrach = {N_("%d %s si preberal hrach.\n"), nullptr, 8};
const Epizoda jrd = {N_("%d %s si makal v miestnej verzii JRD.\n"), nullptr, 10};

// Indexed by random(12): the plainer jobs come up twice as often.
const Epizoda *const epizody[12] = {&latriny, &lopata, &krumple, &porno,   &spermobanka, &banka,
                                    &hrach,   &jrd,    &lopata,  &krumple, &hrach,       &jrd};

} // namespace

void robota(Hra &h) {
    Stav &s = h.s;
    Den &d = h.d;
    text(h.k, "Budeš dnes aj pracovať? (A/N) > ");
    d.c = static_cast<int16_t>(znak(h.k));
    freebuff(h.k);
    if (h.k.dosiel || !ano(h.k, d.c)) return;

    pis(h.k, "A koľko hodín by si tomu chcel venovať? (1 - %d) > ", d.hodiny);
    auto hodin = cislo(h.k, INT16_MIN, INT16_MAX);
    freebuff(h.k);
    if (h.k.dosiel) return;
    d.c = hodin ? static_cast<int16_t>(*hodin) : 0; // not a number: a change of mind
    if (d.c <= 0) {
        text(h.k, "Takže si si to rozmyslel...\n");
        surovo(h.k, "\n");
        return;
    }
    if (d.c > d.hodiny) d.c = d.hodiny;
    s.praca += d.c;

    const Epizoda &e = *epizody[random(h.r, 12)];
    pis(h.k, e.prvy, d.c, cas(h.k, d.c));
    if (e.druhy) text(h.k, e.druhy);
    s.energia -= static_cast<int16_t>(d.c * e.za_hodinu);

    int plat = d.c * d.zarobok;
    pis_n(h.k, plat, "Zarobil si si ale %d penazi. B.) uložíš ich do Banky, H.) vezmeš Hotovost.\n",
          "Zarobil si si ale %d penazi. B.) uložíš ich do Banky, H.) vezmeš Hotovost.\n", plat);
    text(h.k, "(B/H) > ");
    d.k = static_cast<int16_t>(znak(h.k));
    if (h.k.dosiel) return;
    if (je_pismeno(d.k, h.k.jazyk->pismena.banka)) {
        s.banka += plat;
        // A whole day's work banked: the line end put back here stops the
        // discard below, so the answer's own line end is still pending and
        // the day closes without waiting.
        if (d.c == d.hodiny) vrat(h.k, '\n');
    } else {
        s.hotovost += plat;
        pis_n(h.k, s.hotovost, "Máš pri sebe už %ld peňazí.\n", "Máš pri sebe už %ld peňazí.\n",
              static_cast<long>(s.hotovost));
    }
    freebuff(h.k);
    if (h.k.dosiel) return;
    d.hodiny -= d.c;
    surovo(h.k, "\n");
}
