// SPDX-License-Identifier: MIT
#include "game/hra.h"

// Ends the game on screen: the number of days, a verdict on the bet, the money left and the
// statistics of time and distance. `verdikt` picks its text from the day count alone, and `zaver`
// only reads the player's record, so nothing here alters the result. The counters it shows are
// those the earlier phases added up in `Stav`.
static void verdikt(Hra &h, int64_t dni) {
    if (dni < 80)
        text(h.k, "Vyhral si svojich 25 tácov a stal si sa hrdinom\nvšetkých nočných klubov.");
    else if (dni == 80)
        text(h.k, "Bolo to tesné, čo? Ale 25 tácov je tvojich.");
    else if (dni <= 82) {
        // Only 81 and 82 days get here. The sentence is printed in two pieces, and its ending
        // names one bad day or two.
        text(h.k, "To vie človeka nasrať. A 5 litrov je v čudu.\nKvôli ");
        text(h.k, dni == 81 ? N_("jednému blbému dňu.") : N_("dvom blbým dňom."));
    } else if (dni <= 85)
        text(h.k, "To nie je tak veľa od tej osemdesiatky. Ale tých\n5 litrov vie naštvať.");
    else if (dni <= 99)
        text(h.k, "Stále menej ako 100. Tých 5 litrov ťa mrzí, ale\nnabudúce to hádam zmákneš.");
    else if (dni <= 120)
        text(h.k, "To si sa tam nejako flákal. Obdivoval si krásy\nprírody alebo čo? Prehral si "
                  "teda 5 tácov.");
    else {
        text(h.k, "Len tak ďalej a za chvíľku ti asi napíšem hru\n");
        text(h.k, "Dva roky prázdnin. Čudujem sa, že si mal toľko trpezlivosti toto aj dohrať.");
    }
}

void zaver(Hra &h) {
    const Stav &s = h.s;
    zmaz(h.k);
    pis_n(h.k, s.den, "Takže si to spravil za %lld dní. ", "Takže si to spravil za %lld dní. ",
          static_cast<long long>(s.den));
    verdikt(h, s.den);
    // Cash and bank are shown as one sum, and the same sum selects the plural form.
    pis_n(h.k, s.hotovost + s.banka, "\nMáš teraz %ld peňazí.\n\n", "\nMáš teraz %ld peňazí.\n\n",
          static_cast<long>(s.hotovost + s.banka));

    text(h.k, "Ale ak ťa ešte zaujímajú nejaké tie štatistické údaje ohľadom tvojej\n");
    text(h.k, "veľkej cesty, tak tu sú:\n");
    text(h.k, "1.) Každý deň si mal k dispozícii 12 hodín. Využil si ich nasledovne:\n");
    const double hodin = static_cast<double>(s.den) * 12.0;
    // A share of all the hours the journey offered: 80 days make 960 hours, so 240 hours of travel
    // show as 25.0 %. The parameter `h` hides the game of the same name inside the lambda.
    auto podiel = [&](int64_t h) { return static_cast<double>(h) * 100.0 / hodin; };
    pis(h.k, " - %.1f%% času tvojho výletu si cestoval\n", podiel(s.cesta));
    pis(h.k, " - %.1f%% času tvojho výletu si pracoval\n", podiel(s.praca));
    pis(h.k, " - %.1f%% času tvojho výletu ťa stáli banky a bankomaty\n", podiel(s.popen));
    pis(h.k, " - %.1f%% času tvojho výletu si nečinne oddychoval\n", podiel(s.oddych));

    text(h.k, "2.) A cestoval si takto:\n");
    // Shares of the fixed 40000 km, so an overshooting last trip tops 100 %.
    const double v = s.vkm, b = s.bkm, n = s.nkm;
    // 10000 km by train print as 25.0 %.
    pis(h.k, " - %.1f%% cesty, čo je asi %.0f km si sa viezol vlakom\n", v * 100.0 / 40000.0, v);
    pis(h.k, " - %.1f%% cesty, čo je asi %.0f km si sa trepal v autobuse\n", b * 100.0 / 40000.0,
        b);
    pis(h.k, " - %.1f%% cesty, čo je asi %.0f km si si poctivo odšľapal\n", n * 100.0 / 40000.0, n);
    freebuff(h.k);
    // With the input at its end there was no wait, so the statistics are left on screen.
    if (h.k.dosiel) return;
    zmaz(h.k);
}
