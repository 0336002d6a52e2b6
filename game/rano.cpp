// SPDX-License-Identifier: MIT
#include "game/hra.h"

// Shows the day, the distance left and the cash, then rolls the wage and the transport on offer
// into `Den` for the day's later phases. A seed replays the same game only while the draws keep
// their order: wage, train, bus, bus fare, train fare.
void rano(Hra &h) {
    Stav &s = h.s;
    Den &d = h.d;
    pis(h.k, "%lld. deň.\n\n", static_cast<long long>(s.den));
    pis(h.k, "Ešte ti ostáva %ld km.\n", static_cast<long>(s.ostava));
    pis_n(h.k, s.hotovost, "Máš pri sebe %ld peňazí.\n", "Máš pri sebe %ld peňazí.\n",
          static_cast<long>(s.hotovost));

    d.zarobok = static_cast<int16_t>(random(h.r, 101));
    if (d.zarobok < 20)
        text(h.k, "Momentálne sa na tomto mieste nedá nič zarobiť...\n");
    else
        pis_n(h.k, d.zarobok, "Je tu nejaká prácička za %d peňazí na hodinu.\n",
              "Je tu nejaká prácička za %d peňazí na hodinu.\n", d.zarobok);

    text(h.k, "Ďalej sa dá ísť pešo");
    // The train is rolled first, yet the bus is listed first.
    d.vlak = random(h.r, 100) >= 50;
    d.bus = random(h.r, 100) >= 25;
    if (d.bus) {
        // Drawn only when the bus runs: 0 to 15 becomes a fare of 0.5 to 2.0 per km.
        d.buscena = static_cast<float>((random(h.r, 16) + 5) / 10.0);
        pis(h.k, ", autobusom (%.1f0 pen./km)", static_cast<double>(d.buscena));
    }
    if (d.vlak) {
        d.vlakcena = static_cast<float>((random(h.r, 23) + 8) / 10.0);
        pis(h.k, ", vlakom (%.1f0 pen./km)", static_cast<double>(d.vlakcena));
    }
    text(h.k, ".\n\n");

    // Evening rest adds energy without a limit, so the cap is applied here.
    if (s.energia > 200) s.energia = 200;
}
