// SPDX-License-Identifier: MIT
#include "game/hra.h"
#include "game/jazda.h"

// Runs the travelling part of a day: asks whether to go on, by what and for how many hours, then
// makes the trip. The answers travel in `h.d`, the letter in `c` and the hours in `k`, so the
// question about hours relies on the letter left by the one before. `stoj` notes each later
// question before it is asked, and `cestuj` can enter again at that point. When the input ends,
// the questions return without acting on the answer.
static void prostriedok(Hra &h);
static void hodiny(Hra &h);

void cestuj(Hra &h) {
    Den &d = h.d;
    // Each answer's point, where a game may go on from.
    switch (h.cast) {
    default:
        pis(h.k,
            "Na cestovanie máš ešte %d %s. Posunieš sa ešte o nejaký\nten kilometrík? (A/N) > ",
            d.hodiny, cas(h.k, d.hodiny));
        d.c = static_cast<int16_t>(znak(h.k));
        if (h.k.dosiel) return;
        if (!ano(h.k, d.c)) {
            text(h.k, "Máš recht. Aj oddychovať sa musí.\n");
            freebuff(h.k);
            return;
        }
        freebuff(h.k);
        if (h.k.dosiel) return;
        stoj(h, Cast::prostriedok);
        [[fallthrough]];
    case Cast::prostriedok: prostriedok(h); break;
    case Cast::hodiny: hodiny(h); break;
    }
}

static void prostriedok(Hra &h) {
    Den &d = h.d;
    text(h.k, "Zvoľ dop. prostriedok. ");
    if (d.vlak) text(h.k, "V.) Vlak ,");
    if (d.bus) text(h.k, "B.) Bus ,");
    text(h.k, "N.) Nohy. (");
    if (d.vlak) text(h.k, "V/");
    if (d.bus) text(h.k, "B/");
    text(h.k, "N) > ");
    d.c = static_cast<int16_t>(znak(h.k));
    if (h.k.dosiel) return;
    // A means not running today names none: no letter at all.
    const Pismena &p = h.k.jazyk->pismena;
    // The refusal comes only later: the hours are still asked for, and the last branch of `hodiny`
    // then says there is no such means.
    if ((!d.bus && je_pismeno(d.c, p.bus)) || (!d.vlak && je_pismeno(d.c, p.vlak))) d.c = 0;
    freebuff(h.k);
    if (h.k.dosiel) return;
    stoj(h, Cast::hodiny);
    hodiny(h);
}

// The hours asked for, then the trip.
static void hodiny(Hra &h) {
    Den &d = h.d;
    pis(h.k, "Koľko hodín takto pôjdeš? (1 - %d) > ", d.hodiny);
    // The bounds are those of int16_t, so the cast below cannot change the number.
    auto hodin = cislo(h.k, INT16_MIN, INT16_MAX);
    freebuff(h.k);
    if (h.k.dosiel) return;
    d.k = hodin ? static_cast<int16_t>(*hodin) : 0; // not a number: a change of mind
    // Too many hours are cut, not refused: 20 with 12 left becomes 12. Zero and less count as a
    // change of mind.
    if (d.k > d.hodiny) d.k = d.hodiny;
    if (d.k <= 0) {
        text(h.k, "Takže si si to rozmyslel...\n");
        return;
    }

    const Pismena &p = h.k.jazyk->pismena;
    if (je_pismeno(d.c, p.bus)) {
        autobus(h);
    } else if (je_pismeno(d.c, p.vlak)) {
        vlakom(h);
    } else if (je_pismeno(d.c, p.nohy)) {
        pesi(h);
    } else {
        text(h.k, "Počkať... Ty si si vybral nejaký neexistujúci dop. prostriedok...\n");
        text(h.k, "Takže nikam.\n");
    }
}

void autobus(Hra &h) {
    Stav &s = h.s;
    Den &d = h.d;
    // The hour of a breakdown, 0 to 399, so most rides end before it. It is drawn before the
    // speed; swapping the two draws would give the same seed a different game.
    d.n = static_cast<int16_t>(random(h.r, 400));
    // From 200 to 1100 tenths, so 20 to 110 km an hour.
    d.rychlost = static_cast<float>((random(h.r, 901) + 200) / 10.0);
    pis(h.k, "Autobus šiel priemernou rýchlosťou %.0f km/hod", static_cast<double>(d.rychlost));
    // From here on `d.bus` no longer says whether a bus runs, but how many hours the money will
    // pay for.
    d.bus = dostupne(s, d, d.buscena);

    int16_t hodin = 0; // ridden
    switch (vysledok(d.k, d.n, d.bus)) {
    case Vysledok::dokoncena: {
        hodin = d.k;
        double suma = cena(d, hodin, d.buscena);
        pis_n(h.k, zaokruhli(suma), ", takže si úspešne\nzdolal %.0f km a stálo ťa to %.0f peňazí.",
              ", takže si úspešne\nzdolal %.0f km a stálo ťa to %.0f peňazí.", km(d, hodin), suma);
        zaplat(s, suma);
        break;
    }
    case Vysledok::nehoda:
        // The breakdown refunds the fare.
        hodin = d.n;
        pis(h.k,
            ". Avšak za %d %s sa mu začalo\nzozadu kadiť a vy ste museli predčasne ukončiť cestu.",
            hodin, cas(h.k, hodin));
        pis(h.k,
            " Prešli ste zatiaľ\n%.0f km. A vrátili ti cestovné, takže ťa to nestálo ani korunu.",
            km(d, hodin));
        break;
    case Vysledok::peniaze:
        hodin = static_cast<int16_t>(d.bus); // fewer than chosen, so it fits
        pis(h.k, ", takže ti už nevyšli\npeniaze, cestoval si iba %d %s a prešiel %.0f km.", hodin,
            cas(h.k, hodin), km(d, hodin));
        s.hotovost = 0; // the change smaller than an hour's fare is gone too
        break;
    }
    odjazdi(s, d, s.bkm, hodin);
    // Charged for the hours ridden, not those chosen: a breakdown after 3 hours costs 15.
    s.energia -= static_cast<int16_t>(5 * hodin);
}

void pesi(Hra &h) {
    Stav &s = h.s;
    Den &d = h.d;
    // From 1.0 to 5.0 km an hour. Four hours at 3.5 cost 4 * 1.5 * 4 = 24 energy, while at 1.0
    // they give back 16.
    d.rychlost = static_cast<float>((random(h.r, 41) + 10) / 10.0);
    pis(h.k, "Nabral si priemernú rýchlosť %.1f km/hod a prekonal si úspešne %.0f km.\n",
        static_cast<double>(d.rychlost), km(d, d.k));
    // On foot there is neither fare nor breakdown, so all the chosen hours are walked.
    odjazdi(s, d, s.nkm, d.k);
    // Faster than 2 km an hour tires, slower rests.
    s.energia = static_cast<int16_t>(static_cast<double>(s.energia) -
                                     d.k * (static_cast<double>(d.rychlost) - 2.0) * 4.0);
}
