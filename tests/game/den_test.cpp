// SPDX-License-Identifier: MIT
// A day up to its close: the figures and offers, the ATM, work, the night.
#include <gtest/gtest.h>

#include "tests/spolocne/hrac.h"

namespace {

// Printed for an amount below 0, above the balance or not a number. One line is then waited for,
// which is why the refused rows below carry an extra line of input.
const std::string ZAMIETNUTE = "Nejak si to netrafil.\n\n";
// The same words as in the travel tests but with a second line end, so the two constants are not
// interchangeable.
const std::string ROZMYSLEL = "Takže si si to rozmyslel...\n\n";

} // namespace

// ---- day opening ----

struct Rano {
    // An initializer_list only points at its elements. They live as long as the table here because
    // the rows are braced in place; a row built from a temporary list elsewhere would be left
    // dangling.
    std::initializer_list<std::pair<int, int>> draws;
    int16_t energia;
    std::string ponuka; // from the wage line to the end
    int16_t energia_potom;
};

// The draws have a fixed order: wage, train, bus, then a fare for whichever runs, bus before
// train. A wage under 20 means no work, so 19 offers nothing and 20 pays 20. The train runs from
// 50 up and the bus from 25 up.
TEST(Rano, FiguresOffersAndEnergyCap) {
    // The bus fare is 0.50 plus a tenth per step of its draw, so 7 gives 1.20 and 15 gives 2.00.
    // The train starts from 0.80, so 15 gives 2.30. Energy above 200 is cut to 200, while 150 and
    // -40 pass through unchanged.
    const Rano dni[] = {
        {{{101, 19}, {100, 49}, {100, 24}},
         150,
         "Momentálne sa na tomto mieste nedá nič zarobiť...\nĎalej sa dá ísť pešo.\n\n",
         150},
        // The train is rolled first but listed last.
        {{{101, 20}, {100, 50}, {100, 25}, {16, 7}, {23, 15}},
         230,
         "Je tu nejaká prácička za 20 peňazí na hodinu.\nĎalej sa dá ísť pešo, autobusom (1.20 "
         "pen./km), vlakom (2.30 pen./km).\n\n",
         200},
        {{{101, 100}, {100, 99}, {100, 0}, {23, 0}},
         201,
         "Je tu nejaká prácička za 100 peňazí na hodinu.\nĎalej sa dá ísť pešo, vlakom (0.80 "
         "pen./km).\n\n",
         200},
        {{{101, 0}, {100, 0}, {100, 99}, {16, 15}},
         -40,
         "Momentálne sa na tomto mieste nedá nič zarobiť...\nĎalej sa dá ísť pešo, autobusom "
         "(2.00 pen./km).\n\n",
         -40},
    };
    for (const Rano &r : dni) {
        Hra h;
        // The day is set to 3 and must be shown as 3, so rano does not move the day on by itself.
        h.s.den = 3;
        h.s.ostava = 1234;
        h.s.hotovost = 56;
        h.s.energia = r.energia;
        dane(h, r.draws);
        EXPECT_EQ(faza(h, "", rano),
                  "3. deň.\n\nEšte ti ostáva 1234 km.\nMáš pri sebe 56 peňazí.\n" + r.ponuka);
        EXPECT_EQ(h.s.energia, r.energia_potom);
        EXPECT_TRUE(h.r.poradie.empty());
    }
}

// ---- bank and ATM ----

struct Hladanie {
    std::string vstup;
    // Draws 0, 1 and 2 stand for one, two and three hours of searching, which cost 5, 20 and 25
    // energy.
    int hladanie; // random(3), or -1 for no search
    std::string von;
    // popen counts the hours spent on banks and must rise by just as much as hodiny falls from 12.
    int16_t hodiny, popen, energia;
    int32_t banka, hotovost;
};

// The first letter decides, in either case: a, A and ano start the search. The letter á does not,
// since its first byte in UTF-8 is not that of a.
TEST(Bankomat, SearchRowsAndAmounts) {
    const std::string otazka = "Chceš nájsť bankomat ?(A/N) > ";
    const std::string hodinka = "Za takú hodinku si našiel fungujúci bankomat.\n";
    const std::string dve = "Dve hodiny si strávil v tej blbej banke plnej tupcov.\n";
    const std::string tri = "Bankomaty tu asi nepoznajú a kým si našiel jedinú banku tu na "
                            "okolí,\ntri hodiny boli fuč. ";
    const std::string suma = "Máš tam 5000 peňazí. Koľko si vezmeš? > ";
    // An amount may have blanks before it and words after it: " 1200 tisíc" moves the bank from
    // 5000 to 3800 and the cash from 100 to 1300. 0 and the full 5000 are accepted; -1 and 5001
    // are refused. The twenty-digit numbers fit no 64-bit integer. 18446744073709551617 is 2 to
    // the 64th plus 1, so if it wrapped round it would pass as a valid 1.
    const Hladanie pripady[] = {
        {"a\n0\n", 0, otazka + hodinka + suma + "Teraz máš pri sebe 100 peňazí.\n\n", 11, 1, 95,
         5000, 100},
        {"A\n5000\n", 1, otazka + dve + suma + "Teraz máš pri sebe 5100 peňazí.\n\n", 10, 2, 80, 0,
         5100},
        {"ano\n 1200 tisíc\n", 2, otazka + tri + suma + "Teraz máš pri sebe 1300 peňazí.\n\n", 9, 3,
         75, 3800, 1300},
        // Refused amounts still cost the search; the wait swallows one line.
        {"a\n-1\nprec\n", 2, otazka + tri + suma + ZAMIETNUTE, 9, 3, 75, 5000, 100},
        {"a\n5001\n\n", 0, otazka + hodinka + suma + ZAMIETNUTE, 11, 1, 95, 5000, 100},
        {"a\nvsetko\n\n", 0, otazka + hodinka + suma + ZAMIETNUTE, 11, 1, 95, 5000, 100},
        {"a\n99999999999999999999\n\n", 1, otazka + dve + suma + ZAMIETNUTE, 10, 2, 80, 5000, 100},
        {"a\n18446744073709551617\n\n", 1, otazka + dve + suma + ZAMIETNUTE, 10, 2, 80, 5000, 100},
        {"a\n-99999999999999999999\n\n", 1, otazka + dve + suma + ZAMIETNUTE, 10, 2, 80, 5000, 100},
        {"n\n", -1, otazka, 12, 0, 100, 5000, 100},
        {"á\n", -1, otazka, 12, 0, 100, 5000, 100},
        // Enter alone is no, and the discard takes the next line with it.
        {"\na\n", -1, otazka, 12, 0, 100, 5000, 100},
    };
    for (const Hladanie &p : pripady) {
        Hra h;
        h.d.hodiny = 12;
        h.s.energia = 100;
        h.s.banka = 5000;
        h.s.hotovost = 100;
        // A no must not roll for the search, so those rows script no draw at all.
        if (p.hladanie >= 0)
            dane(h, {{3, p.hladanie}});
        else
            dane(h, {});
        Terminal t{p.vstup};
        pripoj(h.k, t);
        hladaj(h);
        vyprazdni(h.k);
        EXPECT_EQ(t.von, p.von) << p.vstup;
        // A refused amount must have taken its extra line, and an accepted one must leave no line
        // end behind to answer the next question.
        EXPECT_EQ(nevycitane(h, t), "") << p.vstup;
        EXPECT_EQ(h.d.hodiny, p.hodiny) << p.vstup;
        EXPECT_EQ(h.s.popen, p.popen) << p.vstup;
        EXPECT_EQ(h.s.energia, p.energia) << p.vstup;
        EXPECT_EQ(h.s.banka, p.banka) << p.vstup;
        EXPECT_EQ(h.s.hotovost, p.hotovost) << p.vstup;
    }
}

// ---- work ----

struct Epizoda {
    // The value given to random(12). Twelve values share eight texts: 8, 9, 10 and 11 repeat 1, 2,
    // 6 and 7, with the same energy cost.
    int los;
    std::string texty;
    // Energy lost for one hour of this work, counted from the 200 that a new Hra starts with.
    int za_hodinu;
};

TEST(Robota, EpisodesTheirTextsAndEnergy) {
    const Epizoda epizody[] = {
        {0, "latríny, len preto, aby ich potom\nnejaký holywoodsky macher vyhodil do vzduchu.\n",
         10},
        {1, "sa opieral o lopatu a sem tam si sa tváril\nže aj pracuješ.\n", 2},
        {8, "sa opieral o lopatu a sem tam si sa tváril\nže aj pracuješ.\n", 2},
        {2, "krumple. Už ich máš pokrk.\n", 9},
        {9, "krumple. Už ich máš pokrk.\n", 9},
        {3, "nakrúcal nejaké tvrdé porno. Partnerka\nnebola nič moc.\n", 15},
        {4, "sa o čosi pokúšal v spermobanke. Ale\npodarilo sa.\n", 15},
        {5, "šaškoval pred bankou, ktorú tvoji zamestnávatelia\npráve vykrádali.\n", 7},
        {6, "preberal hrach.\n", 8},
        {10, "preberal hrach.\n", 8},
        {7, "makal v miestnej verzii JRD.\n", 10},
        {11, "makal v miestnej verzii JRD.\n", 10},
    };
    for (const Epizoda &e : epizody) {
        Hra h;
        h.d.hodiny = 12;
        h.d.zarobok = 50;
        dane(h, {{12, e.los}});
        // One hour is worked and the pay taken in cash, so the whole loss of energy is the cost of
        // a single hour.
        std::string von = faza(h, "a\n1\nh\n", robota);
        std::string texty = e.texty;
        // Latrines and potatoes share a verb that their rows leave out. Without it the search
        // below would fail for draws 0, 2 and 9.
        if (texty.starts_with("latríny") || texty.starts_with("krumple")) texty = "čistil " + texty;
        // The searched piece runs from the end of the prompt to the pay, so the hour count, the
        // episode and the sum must follow one another with nothing between them.
        EXPECT_NE(von.find("(1 - 12) > 1 hodinu si " + texty + "Zarobil si si ale 50 penazi."),
                  std::string::npos)
            << von;
        EXPECT_EQ(h.s.energia, 200 - e.za_hodinu) << e.los;
    }
}

struct Praca {
    std::string vstup;
    int16_t hodiny;
    std::string von;
    // praca is the number of hours worked. The loop also reads it: zero means that no episode is
    // drawn.
    int16_t hodiny_potom, praca;
    int32_t banka, hotovost;
    std::string nevycitane;
};

TEST(Robota, HoursPayAndWhereItGoes) {
    const std::string otazka = "Budeš dnes aj pracovať? (A/N) > ";
    // The upper limit in the prompt is the number of hours left, so a row starting with 9 must
    // show 9 and not 12.
    auto kolko = [&](int hodiny) {
        return otazka + "A koľko hodín by si tomu chcel venovať? (1 - " + std::to_string(hodiny) +
               ") > ";
    };
    const std::string kam = " B.) uložíš ich do Banky, H.) vezmeš Hotovost.\n(B/H) > ";
    // Pay is 50 an hour: 3 hours make 150, so 10 in cash becomes 160, while 7 hours banked take
    // 1000 to 1350 and leave the cash alone. Asking for 65536 hours with 9 left works 9, so the
    // number is judged before being narrowed to 16 bits, where it would be 0 and count as a
    // refusal.
    const Praca pripady[] = {
        {"n\n", 12, otazka, 12, 0, 1000, 10, ""},
        {"a\n0\n", 12, kolko(12) + ROZMYSLEL, 12, 0, 1000, 10, ""},
        {"a\n-4\n", 12, kolko(12) + ROZMYSLEL, 12, 0, 1000, 10, ""},
        {"a\nvela\n", 12, kolko(12) + ROZMYSLEL, 12, 0, 1000, 10, ""},
        {"a\n3 hodinky\nh\n", 12,
         kolko(12) + "3 hodiny si preberal hrach.\nZarobil si si ale 150 penazi." + kam +
             "Máš pri sebe už 160 peňazí.\n\n",
         9, 3, 1000, 160, ""},
        {"a\n7\nB\n", 12,
         kolko(12) + "7 hodín si preberal hrach.\nZarobil si si ale 350 penazi." + kam + "\n", 5, 7,
         1350, 10, ""},
        // More hours than are left are lowered silently.
        {"a\n15\nh\n", 9,
         kolko(9) + "9 hodín si preberal hrach.\nZarobil si si ale 450 penazi." + kam +
             "Máš pri sebe už 460 peňazí.\n\n",
         0, 9, 1000, 460, ""},
        {"a\n65536\nh\n", 9,
         kolko(9) + "9 hodín si preberal hrach.\nZarobil si si ale 450 penazi." + kam +
             "Máš pri sebe už 460 peňazí.\n\n",
         0, 9, 1000, 460, ""},
        // All the hours banked: the answer's line end stays for the night's wait.
        {"a\n9\nbanka\n", 9,
         kolko(9) + "9 hodín si preberal hrach.\nZarobil si si ale 450 penazi." + kam + "\n", 0, 9,
         1450, 10, "anka\n"},
        // Enter alone is cash, and the discard swallows the next line.
        {"a\n2\n\nzjedene\n", 12,
         kolko(12) + "2 hodiny si preberal hrach.\nZarobil si si ale 100 penazi." + kam +
             "Máš pri sebe už 110 peňazí.\n\n",
         10, 2, 1000, 110, ""},
    };
    for (const Praca &p : pripady) {
        Hra h;
        h.d.hodiny = p.hodiny;
        h.d.zarobok = 50;
        h.s.banka = 1000;
        h.s.hotovost = 10;
        dane(h, {});
        // The episode is drawn only after the hours are accepted. One fixed draw keeps its text
        // the same, so the rows differ only in hours, pay and where the money goes.
        if (p.praca > 0) h.r.poradie.push_back({12, 6}); // preberal hrach
        Terminal t{p.vstup};
        pripoj(h.k, t);
        robota(h);
        vyprazdni(h.k);
        EXPECT_EQ(t.von, p.von) << p.vstup;
        EXPECT_EQ(h.d.hodiny, p.hodiny_potom) << p.vstup;
        EXPECT_EQ(h.s.praca, p.praca) << p.vstup;
        EXPECT_EQ(h.s.banka, p.banka) << p.vstup;
        EXPECT_EQ(h.s.hotovost, p.hotovost) << p.vstup;
        // In the banked whole day only the letter b is read, so "anka" and the line end stay. The
        // row that banks with 5 hours left must leave nothing, so there the rest of the line is
        // thrown away.
        EXPECT_EQ(nevycitane(h, t), p.nevycitane) << p.vstup;
    }
}

TEST(Robota, ABankedWholeDayClosesWithoutWaiting) {
    Hra h;
    h.d.hodiny = 12;
    h.d.zarobok = 50;
    // The first pair is the work episode, the second a night without an event.
    dane(h, {{12, 6}, {20, 0}});
    // No line is left for a wait: had the night waited, the input would have run out.
    std::string von = faza(h, "a\n12\nb\n", [](Hra &g) {
        // Both phases have to share one terminal: robota reads only the b, and the line end it
        // leaves behind answers the wait in vecer. Run apart, they would not show this.
        robota(g);
        vecer(g);
    });
    // The line end comes from banking the pay and the cleared screen from the night. A further
    // line end after them would mean that the input had run out.
    EXPECT_TRUE(von.ends_with("(B/H) > \n" + FF)) << von;
}

// ---- day close and events ----

struct Noc {
    // The value for random(20). 1 to 7 are events; 0, 8 and 19 are tried as nights on which
    // nothing happens.
    int cislo;
    // Draws an event makes after the first one: 31 for the loss in the casino, 1001 for the find
    // in the wallet.
    std::initializer_list<std::pair<int, int>> dalsie;
    int32_t hotovost, banka;
    std::string von; // after the cleared screen; a non-empty one waits for Enter
    int32_t hotovost_potom, banka_potom;
};

TEST(Vecer, DayEvents) {
    // The casino needs 200 in cash. Draw 0 loses 200, and a larger loss stops at what is held, so
    // draw 20 takes all of 350 and draw 30 all of 200. With 199 nothing is shown and nothing is
    // lost.
    const std::string kasino = "Povedal si si, že to dnes roztočíš v kasíne. Bohužiaľ to "
                               "nedopadlo tak,\nako si si predstavoval a prehral si tam ";
    // The common start of three endings chosen by cash: 500 pays in full, 499 and 100 are taken
    // whole, and 99 is left alone.
    const std::string kraska =
        "Večer na teba žmurkla jedna kráska. Začalo to pár pohárikmi, skončili ste\nposteľnou "
        "gymnastikou. Strávili ste spolu noc. Ty si sa zamiloval, chcel si\ns ňou dokonca ďalej "
        "cestovať, ale ona ti to skasírovala na 500 peňazí a \n";
    // Shown only when the account can pay the hundred: 100 goes to 0, while 99 stays and prints
    // nothing.
    const std::string riaditel =
        "Riaditeľ banky, kam si si vložil svoje peniaze si chcel prilepšiť k svojmu\núbohému "
        "platu a tak rafinovane pobral s každého účtu jednu stovečku. Ale\nprišli mu na to, "
        "chudiatkovi. Bolo to v novinách. Tú stovečku si už ale\nnevidel.\a";
    // The wallet holds 100 plus its draw, so 0 and 1000 give 100 and 1100. The thief takes all the
    // cash and has another text when there is none. The parents and the soup prize pay into the
    // bank, not the purse: 300 to 2300 and 5 to 1005. Several rows sit on both sides of a limit,
    // such as 200 and 199, so a changed limit needs both rows changed.
    const Noc noci[] = {
        {0, {}, 300, 300, "", 300, 300},
        {8, {}, 300, 300, "", 300, 300},
        {19, {}, 300, 300, "", 300, 300},
        {1,
         {},
         300,
         300,
         "Ukradli ti 300 peňazí, čo si mal pri sebe.\nĽudia sú proste svine.\a\n",
         0,
         300},
        {1,
         {},
         0,
         300,
         "Chcel ťa okradnúť taký chlapčisko, ale mal smolu.\nTeraz nemáš u seba žiadne prachy, "
         "chvalabohu.\n",
         0,
         300},
        {2,
         {},
         300,
         300,
         "Spomenuli si na teba rodičia, poľutovali ťa, že čo robíš sám v tom bezcitnom\nsvete a "
         "na účte ti pribudlo 2000 peňazí.\n",
         300,
         2300},
        {3, {{31, 20}}, 350, 0, kasino + "350 peňazí...\n\a", 0, 0},
        {3, {{31, 0}}, 350, 0, kasino + "200 peňazí...\n\a", 150, 0},
        {3, {{31, 30}}, 200, 0, kasino + "200 peňazí...\n\a", 0, 0},
        {3, {{31, 30}}, 199, 0, "", 199, 0},
        {4,
         {{1001, 0}},
         5,
         0,
         "Našiel si peňaženku, v ktorej bolo 100 peňazí.\nŽiadnu adresu si vnútri nenašiel, "
         "takže tie prachy sú tvoje.\n",
         105,
         0},
        {4,
         {{1001, 1000}},
         5,
         0,
         "Našiel si peňaženku, v ktorej bolo 1100 peňazí.\nŽiadnu adresu si vnútri nenašiel, "
         "takže tie prachy sú tvoje.\n",
         1105,
         0},
        {5, {}, 500, 0, kraska + "romantika bola v prdeli...\n", 0, 0},
        {5,
         {},
         499,
         0,
         kraska + "keďže ty toľko nemáš, vzala si tvojich 499 peňazí a vraj ťa už nechce "
                  "ani\nvidieť.\n",
         0,
         0},
        {5,
         {},
         100,
         0,
         kraska + "keďže ty toľko nemáš, vzala si tvojich 100 peňazí a vraj ťa už nechce "
                  "ani\nvidieť.\n",
         0,
         0},
        {5,
         {},
         99,
         0,
         kraska + "keďže ty nemáš ani stovku, ľutovala, že ťa nenakazila a veľmi nasraná\nodišla.",
         99,
         0},
        {6, {}, 0, 100, riaditel, 0, 0},
        {6, {}, 0, 99, "", 0, 99},
        {7,
         {},
         0,
         5,
         "Snažíš sa žiť skromne. Raz si si kupoval ako obvykle svoju obľúbenú\nsaklíkovú "
         "polievku Chemopack Soap a tu čo nevidíš, vyhral si 1000 peňazí.\nPošlú ti to na tvoje "
         "konto.",
         0,
         1005},
    };
    for (const Noc &n : noci) {
        Hra h;
        h.s.hotovost = n.hotovost;
        h.s.banka = n.banka;
        h.d.hodiny = 2;
        h.s.energia = 10;
        dane(h, {{20, n.cislo}});
        // The event's own draws go behind the one that picks it, because they are asked for later.
        for (auto d : n.dalsie) h.r.poradie.push_back(d);
        Terminal t{"koniec dna\n"};
        // One line closes the day, and an event with text waits for a second. The line is added
        // only for those, so an event that forgot to wait would leave it unread.
        if (!n.von.empty()) t.vstup += "precitane\n";
        pripoj(h.k, t);
        vecer(h);
        vyprazdni(h.k);
        EXPECT_EQ(t.von, FF + n.von) << n.cislo;
        EXPECT_EQ(nevycitane(h, t), "") << n.cislo;
        EXPECT_EQ(h.s.hotovost, n.hotovost_potom) << n.cislo;
        EXPECT_EQ(h.s.banka, n.banka_potom) << n.cislo;
        // The 2 hours left are rested at 20 energy each, so 10 becomes 50, and the same 2 hours
        // are booked in oddych.
        EXPECT_EQ(h.s.energia, 50);
        EXPECT_EQ(h.s.oddych, 2);
        EXPECT_TRUE(h.r.poradie.empty()) << n.cislo;
    }
}

TEST(Vecer, CollapseOnlyBelowZeroAfterTheRest) {
    const std::string zniceny = "Si úplne zničený. Posledné dni boli veľmi vyčerpávajúce.\nMusel "
                                "si si dožičiť deň voľna...";
    // Rest comes before the check: 3 hours add 60, so -60 climbs to 0 and holds, while -61 stops
    // at -1 and collapses. After a collapse the energy is 100 whatever the debt was, for -61 and
    // -200 alike.
    const std::tuple<int16_t, bool, int16_t> pripady[] = {
        {-30, false, 30}, {-60, false, 0}, {-61, true, 100}, {-200, true, 100}};
    for (auto [energia, zrutenie, potom] : pripady) {
        Hra h;
        h.s.den = 7;
        h.s.energia = energia;
        h.d.hodiny = 3;
        // A collapse takes the place of the night's event, so no draw is scripted for it.
        if (zrutenie)
            dane(h, {});
        else
            dane(h, {{20, 0}});
        EXPECT_EQ(faza(h, "\n\n", vecer), FF + (zrutenie ? zniceny : "")) << energia;
        EXPECT_EQ(h.s.energia, potom) << energia;
        EXPECT_EQ(h.s.den, zrutenie ? 8 : 7) << energia;
        // The lost day adds its 12 hours to the 3 rested ones. Together with the extra day in den
        // this keeps the booked hours at 12 a day, which the whole-game tests rely on.
        EXPECT_EQ(h.s.oddych, zrutenie ? 15 : 3) << energia;
    }
}
