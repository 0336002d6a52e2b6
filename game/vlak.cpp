// SPDX-License-Identifier: MIT
#include "game/hra.h"
#include "game/jazda.h"

// Plays a train trip of `d.k` hours. It draws the hour of a possible incident and the speed, works
// out how many hours the cash pays for, and lets `vysledok` choose between a finished trip,
// missing rails and money running out. The last case offers a ride without a ticket, which can end
// in a fine or in jail. `d.k` and `d.vlakcena` must be set beforehand.
void vlakom(Hra &h) {
    Stav &s = h.s;
    Den &d = h.d;
    d.n = static_cast<int16_t>(random(h.r, 600));
    // 300 to 1500 tenths, so 30.0 to 150.0 km/h.
    d.rychlost = static_cast<float>((random(h.r, 1201) + 300) / 10.0);
    pis(h.k, "Vlak šiel priemernou rýchlosťou %.0f km/hod", static_cast<double>(d.rychlost));
    // The day's offer is overwritten with the affordable hours: at 100 km/h and 1.5 per km an hour
    // costs 150, so 1000 in cash pays for 6.
    d.vlak = dostupne(s, d, d.vlakcena);
    // The train rests the player whatever happens on it, by the hours chosen.
    s.energia += 2 * d.k;

    switch (vysledok(d.k, d.n, d.vlak)) {
    case Vysledok::dokoncena: {
        double suma = cena(d, d.k, d.vlakcena);
        pis_n(h.k, zaokruhli(suma), ", takže si úspešne\nzdolal %.0f km a stálo ťa to %.0f peňazí.",
              ", takže si úspešne\nzdolal %.0f km a stálo ťa to %.0f peňazí.", km(d, d.k), suma);
        zaplat(s, suma);
        odjazdi(s, d, s.vkm, d.k);
        break;
    }
    case Vysledok::nehoda: {
        // The fare is refunded.
        pis(h.k,
            ". Avšak za %d %s rušňovodič\noznámil, že pred vlakom chýbajú koľajnice. Asi ich "
            "ukradli.",
            d.n, cas(h.k, d.n));
        pis(h.k, "Prešli ste\nzatiaľ %.0f km. Železnice sa ospravedlnili a vrátili cestovné.",
            km(d, d.n));
        // Only the hours before the incident are booked, and the cash is left untouched.
        odjazdi(s, d, s.vkm, d.n);
        break;
    }
    case Vysledok::peniaze: {
        int16_t platene = static_cast<int16_t>(d.vlak); // fewer than the hours chosen
        int16_t zvysok = static_cast<int16_t>(d.k - platene);
        pis(h.k, ", takže ti už nevyšli\npeniaze, cestoval si iba %d %s a prešiel %.0f km.\n",
            platene, cas(h.k, platene), km(d, platene));
        pis(h.k, "Ešte ti ostáva %d %s. Riskneš to na čierno? (A/N) > ", zvysok, cas(h.k, zvysok));
        d.bus = znak(h.k);
        // If the input ends at the question, neither hours, distance nor cash are booked.
        if (h.k.dosiel) return;
        if (ano(h.k, static_cast<int>(d.bus))) {
            freebuff(h.k);
            if (h.k.dosiel) return;
            udalost(h, Udalost::nacierno);
            // The risk grows with the unpaid hours: 4 of them are caught on a draw of 0 to 3, one
            // time in five.
            if (random(h.r, 20) < zvysok) {
                udalost(h, Udalost::pokuta);
                text(h.k, "Oops. Nejako to nevyšlo. Chytil ťa revízor a cestu si musel uhradiť "
                          "spolu s\n");
                text(h.k, "500 korunovou pokutou.");
                // The fine and the fare of the hours without a ticket come from the bank.
                s.banka = static_cast<int64_t>(static_cast<double>(s.banka) -
                                               (cena(d, zvysok, d.vlakcena) + 500.0));
                // A balance of exactly zero still pays. Below it the game ends in jail, and the
                // return skips the booking of the trip.
                if (s.banka < 0) {
                    text(h.k, " Ale toľko už bohužiaľ v banke nemáš. Ideš za mreže...\n\n     "
                              "Smola...");
                    h.basa = true;
                    udalost(h, Udalost::basa);
                    return;
                }
                pis(h.k, " Prešiel si teda ešte %.0f km. Ale bola to drahá cesta.", km(d, zvysok));
            } else {
                pis(h.k, "Mal si ty šťastie. Zadara si sa odviezol ešte %.0f km...", km(d, zvysok));
            }
            // Paid and unpaid hours are booked together, as `d.k` covers both.
            odjazdi(s, d, s.vkm, d.k);
        } else {
            odjazdi(s, d, s.vkm, platene);
            freebuff(h.k);
        }
        // All the cash goes, including a remainder too small for another hour: 1000 at 150 an hour
        // buys 6 hours for 900, and the last 100 goes too.
        s.hotovost = 0;
        break;
    }
    }
}
