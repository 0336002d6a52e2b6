// SPDX-License-Identifier: MIT
// The end of a journey: the verdict, the money and the statistics.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/spolocne/hrac.h"

TEST(Zaver, VerdictForEveryRangeOfDays) {
    // The rows sit on the edges of the ranges, so a limit moved by one day fails here: 79 still
    // wins outright and 80 just makes it, 81 and 82 have texts of their own, then come 83 to 85,
    // 86 to 99, 100 to 120, and 121 onwards.
    const std::pair<int16_t, std::string> verdikty[] = {
        {1, "Vyhral si svojich 25 tácov a stal si sa hrdinom\nvšetkých nočných klubov."},
        {79, "Vyhral si svojich 25 tácov a stal si sa hrdinom\nvšetkých nočných klubov."},
        {80, "Bolo to tesné, čo? Ale 25 tácov je tvojich."},
        {81, "To vie človeka nasrať. A 5 litrov je v čudu.\nKvôli jednému blbému dňu."},
        {82, "To vie človeka nasrať. A 5 litrov je v čudu.\nKvôli dvom blbým dňom."},
        {83, "To nie je tak veľa od tej osemdesiatky. Ale tých\n5 litrov vie naštvať."},
        {85, "To nie je tak veľa od tej osemdesiatky. Ale tých\n5 litrov vie naštvať."},
        {86, "Stále menej ako 100. Tých 5 litrov ťa mrzí, ale\nnabudúce to hádam zmákneš."},
        {99, "Stále menej ako 100. Tých 5 litrov ťa mrzí, ale\nnabudúce to hádam zmákneš."},
        {100, "To si sa tam nejako flákal. Obdivoval si krásy\nprírody alebo čo? Prehral si teda "
              "5 tácov."},
        {120, "To si sa tam nejako flákal. Obdivoval si krásy\nprírody alebo čo? Prehral si teda "
              "5 tácov."},
        {121, "Len tak ďalej a za chvíľku ti asi napíšem hru\nDva roky prázdnin. Čudujem sa, že "
              "si mal toľko trpezlivosti toto aj dohrať."},
    };
    for (const auto &[dni, verdikt] : verdikty) {
        Hra h;
        h.s.den = dni;
        h.s.cesta = static_cast<int16_t>(12 * dni);
        // The money in the verdict is cash and bank together, and it may be negative: -5000 + 1000
        // gives the -4000 expected below.
        h.s.hotovost = -5000;
        h.s.banka = 1000;
        std::string von = faza(h, "\n", zaver);
        EXPECT_TRUE(von.starts_with(FF + "Takže si to spravil za " + std::to_string(dni) +
                                    " dní. " + verdikt + "\nMáš teraz -4000 peňazí.\n\n"))
            << von;
    }
}

TEST(Zaver, Statistics) {
    Hra h;
    // Ten days of 12 hours are 120 hours, and the four activities add up to exactly that: 60 of
    // 120 is 50.0%, 30 is 25.0%, 20 is 16.7% and 10 is 8.3%.
    h.s.den = 10;
    h.s.cesta = 60;
    h.s.praca = 30;
    h.s.popen = 20;
    h.s.oddych = 10;
    // The shares are taken of 40000 km, not of the distance covered: 30000.4 / 40000 is 75.0%,
    // while dividing by the sum of 40350.5 would give 74.3%. Kilometres are rounded to whole
    // numbers, and the exact half in 9000.5 goes to the even 9000.
    h.s.vkm = 30000.4f;
    h.s.bkm = 9000.5f;
    h.s.nkm = 1349.6f; // overshot: the shares top 100 %
    h.s.banka = 25000;
    EXPECT_EQ(faza(h, "\n", zaver),
              FF +
                  "Takže si to spravil za 10 dní. Vyhral si svojich 25 tácov a stal si sa "
                  "hrdinom\nvšetkých nočných klubov.\nMáš teraz 25000 peňazí.\n\n"
                  "Ale ak ťa ešte zaujímajú nejaké tie štatistické údaje ohľadom tvojej\nveľkej "
                  "cesty, tak tu sú:\n1.) Každý deň si mal k dispozícii 12 hodín. Využil si ich "
                  "nasledovne:\n"
                  " - 50.0% času tvojho výletu si cestoval\n"
                  " - 25.0% času tvojho výletu si pracoval\n"
                  " - 16.7% času tvojho výletu ťa stáli banky a bankomaty\n"
                  " - 8.3% času tvojho výletu si nečinne oddychoval\n"
                  "2.) A cestoval si takto:\n"
                  " - 75.0% cesty, čo je asi 30000 km si sa viezol vlakom\n"
                  " - 22.5% cesty, čo je asi 9000 km si sa trepal v autobuse\n"
                  " - 3.4% cesty, čo je asi 1350 km si si poctivo odšľapal\n" +
                  FF);
}
