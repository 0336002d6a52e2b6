// SPDX-License-Identifier: MIT
// Travel: the menu, bus, walking, train and riding without a ticket.
#include <gtest/gtest.h>

#include <vector>

#include "tests/spolocne/hrac.h"

namespace {

// The 12 in this prompt and in KOLKO is fixed text, so both fit only a player who still has 12
// hours; a row that starts with fewer would need its own strings. The prompts end in "> " without
// a line end, so the next expected text follows straight on.
const std::string OTAZKA = "Na cestovanie máš ešte 12 hodín. Posunieš sa ešte o nejaký\nten "
                           "kilometrík? (A/N) > ";
const std::string KOLKO = "Koľko hodín takto pôjdeš? (1 - 12) > ";
// Expected when the hours were above zero but the letter matched no means on offer. The phase then
// ends with the hours untouched.
const std::string NIKAM = "Počkať... Ty si si vybral nejaký neexistujúci dop. "
                          "prostriedok...\nTakže nikam.\n";
// Expected for zero or negative hours and for an answer with no number in it, even when the letter
// was a good one.
const std::string ROZMYSLEL = "Takže si si to rozmyslel...\n";

std::string menu(const std::string &moznosti) {
    return "Zvoľ dop. prostriedok. " + moznosti;
}

} // namespace

struct Ponuka {
    bool vlak, bus;
    std::string vstup;
    // Pairs of the bound asked of random and the value it gives back, in the order of asking: {41,
    // 0} answers random(41) with 0. An empty list marks a path that should reach no draw.
    std::vector<std::pair<int, int>> draws;
    std::string von;
    // Hours left after the phase, out of 12. The hours travelled are checked as 12 minus this, so
    // a refused trip has 12 here and must add nothing to h.s.cesta.
    int16_t hodiny;
};

TEST(Cestuj, MenuLettersAndChangesOfMind) {
    const std::string obe = menu("V.) Vlak ,B.) Bus ,N.) Nohy. (V/B/N) > ");
    const std::string vlak = menu("V.) Vlak ,N.) Nohy. (V/N) > ");
    const std::string bus = menu("B.) Bus ,N.) Nohy. (B/N) > ");
    const std::string pesi = menu("N.) Nohy. (N) > ");
    const std::string chodza =
        "Nabral si priemernú rýchlosť 1.0 km/hod a prekonal si úspešne 12 km.\n";
    // Letters count in either case. An empty answer is a no to the first question and no valid
    // letter in the menu, and both times the line after it (zjedene) is swallowed. Hours above
    // those left are lowered to 12: 99 shows it, and so does 65536, which would turn into 0, a
    // change of mind, if it were cut to 16 bits before being judged.
    const Ponuka pripady[] = {
        {true, true, "n\n", {}, OTAZKA + "Máš recht. Aj oddychovať sa musí.\n", 12},
        {true, true, "\nzjedene\n", {}, OTAZKA + "Máš recht. Aj oddychovať sa musí.\n", 12},
        {true, true, "a\nn\n12\n", {{41, 0}}, OTAZKA + obe + KOLKO + chodza, 0},
        {true, false, "a\nN\n12\n", {{41, 0}}, OTAZKA + vlak + KOLKO + chodza, 0},
        {false, true, "a\nn\n12\n", {{41, 0}}, OTAZKA + bus + KOLKO + chodza, 0},
        {false, false, "a\nn\n12\n", {{41, 0}}, OTAZKA + pesi + KOLKO + chodza, 0},
        // A means not running today names none; nothing is spent.
        {true, false, "a\nB\n3\n", {}, OTAZKA + vlak + KOLKO + NIKAM, 12},
        {false, true, "a\nv\n3\n", {}, OTAZKA + bus + KOLKO + NIKAM, 12},
        {true, true, "a\nx\n3\n", {}, OTAZKA + obe + KOLKO + NIKAM, 12},
        {true, true, "a\n\nzjedene\n3\n", {}, OTAZKA + obe + KOLKO + NIKAM, 12},
        // The hours are asked before the letter is judged.
        {true, true, "a\nx\n0\n", {}, OTAZKA + obe + KOLKO + ROZMYSLEL, 12},
        {true, true, "a\nn\n-2\n", {}, OTAZKA + obe + KOLKO + ROZMYSLEL, 12},
        {true, true, "a\nn\nvela\n", {}, OTAZKA + obe + KOLKO + ROZMYSLEL, 12},
        {true, true, "a\nn\n65536\n", {{41, 0}}, OTAZKA + obe + KOLKO + chodza, 0},
        {true, true, "a\nn\n99\n", {{41, 0}}, OTAZKA + obe + KOLKO + chodza, 0},
    };
    for (const Ponuka &p : pripady) {
        Hra h;
        h.d.hodiny = 12;
        h.d.vlak = p.vlak;
        h.d.bus = p.bus;
        // The flag makes the draws come from poradie, so the two are set together, before the
        // phase runs.
        h.r.dane = true;
        h.r.poradie.assign(p.draws.begin(), p.draws.end());
        Terminal t{p.vstup};
        // The order is fixed: join the terminal, play the phase, run vyprazdni, and only then
        // compare t.von and the unread input.
        pripoj(h.k, t);
        cestuj(h);
        vyprazdni(h.k);
        EXPECT_EQ(t.von, p.von) << p.vstup;
        EXPECT_EQ(h.d.hodiny, p.hodiny) << p.vstup;
        EXPECT_EQ(h.s.cesta, 12 - p.hodiny) << p.vstup;
        // Input left over here would answer the next question in a whole game, so the phase must
        // use it up to the last byte.
        EXPECT_EQ(nevycitane(h, t), "") << p.vstup;
    }
}

struct Chodza {
    int los; // random(41)
    // Hours to walk, put straight into h.d.k because pesi is run here without the menu in front of
    // it.
    int16_t k;
    std::string von;
    int32_t ostava;
    int16_t energia;
};

TEST(Pesi, DistanceAndEnergy) {
    // Speed is 1.0 plus a tenth of the draw, so 7 gives 1.7 and 40 gives 5.0. Five hours at 1.7
    // make 8.5 km, told as 9 and taken off as 9: 1000 becomes 991. The energy fits a whole number
    // per hour, 8 less four times the speed, rounded: 1.7 gives 1.2, hence 1, and 5 hours add 5.
    // At 2.0 the walk is neutral; at 5.0 it costs 12 an hour and may go below zero, 100 to -20.
    const Chodza pripady[] = {
        {7, 5, "1.7 km/hod a prekonal si úspešne 9 km.\n", 991, 105},
        {0, 10, "1.0 km/hod a prekonal si úspešne 10 km.\n", 990, 140},
        {40, 10, "5.0 km/hod a prekonal si úspešne 50 km.\n", 950, -20},
        {10, 3, "2.0 km/hod a prekonal si úspešne 6 km.\n", 994, 100},
    };
    for (const Chodza &c : pripady) {
        Hra h;
        h.s.ostava = 1000;
        h.s.energia = 100;
        h.d.hodiny = 12;
        h.d.k = c.k;
        dane(h, {{41, c.los}});
        EXPECT_EQ(faza(h, "", pesi), "Nabral si priemernú rýchlosť " + c.von);
        EXPECT_EQ(h.s.ostava, c.ostava) << c.los;
        EXPECT_EQ(h.s.energia, c.energia) << c.los;
        EXPECT_EQ(h.d.hodiny, 12 - c.k);
        EXPECT_EQ(h.s.cesta, c.k);
    }
}

struct Jazda {
    const char *nazov;
    int32_t hotovost, banka;
    // Fare for one kilometre. It has to stay a float: rows below depend on 1.3f lying a hair under
    // 1.3 and 1.2f a hair over 1.2.
    float cena;
    int16_t k;
    std::vector<std::pair<int, int>> draws;
    std::string vstup;
    std::string von;
    // The fields ending in _po are the values after the ride. prejdene is the whole number by
    // which the distance left falls, which can be one more than the kilometres told in the text.
    int32_t hotovost_po, banka_po, prejdene; // km off the distance left
    int16_t energia_po, cesta_po;
    // True when the ride ends in jail. The distance and hours of such a row are not compared.
    bool basa = false;
};

// Plays one row for either vehicle: f is the phase to run and km the Stav counter it adds to, so
// the bus and train tables share their checks.
void jazdi(const Jazda &j, void (*f)(Hra &), float Stav::*km) {
    Hra h;
    h.s.ostava = 10000;
    h.s.energia = 100;
    h.s.hotovost = j.hotovost;
    h.s.banka = j.banka;
    h.d.hodiny = 12;
    // Both fares get the same value, so a row need not say which vehicle it is for.
    h.d.buscena = h.d.vlakcena = j.cena;
    h.d.k = j.k;
    h.r.dane = true;
    h.r.poradie.assign(j.draws.begin(), j.draws.end());
    Terminal t{j.vstup};
    pripoj(h.k, t);
    f(h);
    vyprazdni(h.k);
    EXPECT_EQ(t.von, j.von) << j.nazov;
    EXPECT_EQ(h.s.hotovost, j.hotovost_po) << j.nazov;
    EXPECT_EQ(h.s.banka, j.banka_po) << j.nazov;
    EXPECT_EQ(h.s.energia, j.energia_po) << j.nazov;
    EXPECT_EQ(h.basa, j.basa) << j.nazov;
    if (j.basa) return;
    EXPECT_EQ(10000 - h.s.ostava, j.prejdene) << j.nazov;
    EXPECT_EQ(h.s.cesta, j.cesta_po) << j.nazov;
    EXPECT_EQ(h.d.hodiny, 12 - j.cesta_po) << j.nazov;
    // The counter keeps the distance; the distance left drops by its whole part.
    EXPECT_LE(h.s.*km, j.prejdene + 1e-3) << j.nazov;
    // Together with the line above, this keeps the counter less than 1 km below prejdene. For
    // 133.2 km ridden and 134 taken off, 133.2 is within 134.001 and 134.2 is above 134.
    EXPECT_GT(h.s.*km + 1, j.prejdene) << j.nazov;
    // A pair left over means a roll the row expects was never made, which in a seeded game would
    // shift the later draws.
    EXPECT_TRUE(h.r.poradie.empty()) << j.nazov;
    EXPECT_EQ(nevycitane(h, t), "") << j.nazov;
}

// The first draw is the hour of a breakdown and counts only when below the hours chosen, so 4 with
// k = 4 arrives. The second gives the speed, 20 km/h plus a tenth of it: 300 is 50. A ride costs 5
// energy for an hour ridden, not for an hour chosen.
TEST(Autobus, Outcomes) {
    // The speed is printed whole with halves going to the even number: 21.5 shows as 22 and 20.5
    // as 20.
    const std::string rychlost = "Autobus šiel priemernou rýchlosťou ";
    // The price told and the cash taken can differ, because the cash left over loses its fraction.
    // 200 km at 1.2f cost a hair above 240, so 1000 falls to 759; at 1.3f they cost a hair under
    // 260 and leave 740.
    const std::string hotova = " km/hod, takže si úspešne\nzdolal ";
    const std::string pokazeny = " km/hod. Avšak za ";
    // Only whole hours can be bought: 240 at a hair over 60 an hour pays for 3, not 4. Cash then
    // ends at 0.
    const std::string dosli = " km/hod, takže ti už nevyšli\npeniaze, cestoval si iba ";
    // A breakdown leaves the cash as it was, while the kilometres still count. 150 at 50 an hour
    // buys 3 hours, and a breakdown after those 3 is told in place of the empty purse.
    auto pokazil = [&](const std::string &za, const std::string &km) {
        return za +
               " sa mu začalo\nzozadu kadiť a vy ste museli predčasne ukončiť cestu. Prešli "
               "ste zatiaľ\n" +
               km + " km. A vrátili ti cestovné, takže ťa to nestálo ani korunu.";
    };
    // clang-format off
    const Jazda pripady[] = {
        {"1.3 is held below", 1000, 0, 1.3f, 4, {{400, 4}, {901, 300}}, "",
         rychlost + "50" + hotova + "200 km a stálo ťa to 260 peňazí.", 740, 0, 200, 80, 4},
        {"1.2 is held above", 1000, 0, 1.2f, 4, {{400, 399}, {901, 300}}, "",
         rychlost + "50" + hotova + "200 km a stálo ťa to 240 peňazí.", 759, 0, 200, 80, 4},
        {"133.2 costs 134", 1000, 0, 1.0f, 4, {{400, 399}, {901, 133}}, "",
         rychlost + "33" + hotova + "133 km a stálo ťa to 133 peňazí.", 866, 0, 134, 80, 4},
        {"half to even", 1000, 0, 0.5f, 2, {{400, 399}, {901, 15}}, "",
         rychlost + "22" + hotova + "43 km a stálo ťa to 22 peňazí.", 978, 0, 43, 90, 2},
        {"out of money", 240, 0, 1.2f, 4, {{400, 399}, {901, 300}}, "",
         rychlost + "50" + dosli + "3 hodiny a prešiel 150 km.", 0, 0, 150, 85, 3},
        // The stored 0.60 is a hair above the printed one: 12 pays for no hour.
        {"printed fare, exactly", 12, 0, 0.6f, 1, {{400, 399}, {901, 0}}, "",
         rychlost + "20" + dosli + "0 hodín a prešiel 0 km.", 0, 0, 0, 100, 0},
        {"no cash", 0, 0, 1.2f, 4, {{400, 1}, {901, 5}}, "",
         rychlost + "20" + dosli + "0 hodín a prešiel 0 km.", 0, 0, 0, 100, 0},
        {"breakdown at once", 1000, 0, 1.2f, 4, {{400, 0}, {901, 300}}, "",
         rychlost + "50" + pokazeny + pokazil("0 hodín", "0"), 1000, 0, 0, 100, 0},
        {"breakdown later", 1000, 0, 1.2f, 5, {{400, 2}, {901, 300}}, "",
         rychlost + "50" + pokazeny + pokazil("2 hodiny", "100"), 1000, 0, 100, 90, 2},
        // The breakdown in the hour the money runs out is a breakdown.
        {"breakdown as money ends", 150, 0, 1.0f, 5, {{400, 3}, {901, 300}}, "",
         rychlost + "50" + pokazeny + pokazil("3 hodiny", "150"), 150, 0, 150, 85, 3},
    };
    // clang-format on
    for (const Jazda &j : pripady) jazdi(j, autobus, &Stav::bkm);
}

// The incident draw works as on the bus, so 5 with k = 5 arrives. Speed is 30 km/h plus a tenth of
// the second draw, 700 giving 100. Energy rises by 2 an hour, so 6 hours take 100 to 112.
TEST(Vlak, OutcomesAndFareDodging) {
    const std::string rychlost = "Vlak šiel priemernou rýchlosťou 100 km/hod";
    const std::string dosli = ", takže ti už nevyšli\npeniaze, cestoval si iba ";
    // The third draw decides: 0 and 1 are caught here, 4 is not. The fare for the remaining hours
    // plus 500 comes from the bank: 2 hours are 200 km, so 200 + 500 = 700. A balance of 1000
    // leaves 300 and 700 leaves exactly 0, which is still enough; 699 leaves -1 and means jail.
    const std::string chytili = "Oops. Nejako to nevyšlo. Chytil ťa revízor a cestu si musel "
                                "uhradiť spolu s\n500 korunovou pokutou.";
    auto otazka = [](const std::string &d) {
        return "Ešte ti ostáva " + d + ". Riskneš to na čierno? (A/N) > ";
    };
    // clang-format off
    const Jazda pripady[] = {
        {"completed", 1000, 0, 2.0f, 5, {{600, 5}, {1201, 700}}, "",
         rychlost + ", takže si úspešne\nzdolal 500 km a stálo ťa to 1000 peňazí.",
         0, 0, 500, 110, 5},
        // The energy counts the hours chosen, not those ridden.
        {"no rails", 5000, 0, 1.0f, 10, {{600, 1}, {1201, 700}}, "",
         rychlost + ". Avšak za 1 hodinu rušňovodič\noznámil, že pred vlakom chýbajú "
                    "koľajnice. Asi ich ukradli.Prešli ste\nzatiaľ 100 km. Železnice sa "
                    "ospravedlnili a vrátili cestovné.",
         5000, 0, 100, 120, 1},
        // With no cash at all, an incident at once still comes before the money.
        {"no rails at once", 0, 0, 1.0f, 3, {{600, 0}, {1201, 700}}, "",
         rychlost + ". Avšak za 0 hodín rušňovodič\noznámil, že pred vlakom chýbajú "
                    "koľajnice. Asi ich ukradli.Prešli ste\nzatiaľ 0 km. Železnice sa "
                    "ospravedlnili a vrátili cestovné.",
         0, 0, 0, 106, 0},
        {"declined", 200, 0, 1.0f, 6, {{600, 500}, {1201, 700}}, "n\n",
         rychlost + dosli + "2 hodiny a prešiel 200 km.\n" + otazka("4 hodiny"),
         0, 0, 200, 112, 2},
        {"not caught", 200, 0, 1.0f, 6, {{600, 500}, {1201, 700}, {20, 4}}, "a\n",
         rychlost + dosli + "2 hodiny a prešiel 200 km.\n" + otazka("4 hodiny") +
             "Mal si ty šťastie. Zadara si sa odviezol ešte 400 km...",
         0, 0, 600, 112, 6},
        {"caught", 450, 1000, 1.0f, 6, {{600, 500}, {1201, 700}, {20, 1}}, "a\n",
         rychlost + dosli + "4 hodiny a prešiel 400 km.\n" + otazka("2 hodiny") + chytili +
             " Prešiel si teda ešte 200 km. Ale bola to drahá cesta.",
         0, 300, 600, 112, 6},
        {"caught, bank to 0", 450, 700, 1.0f, 6, {{600, 500}, {1201, 700}, {20, 0}}, "a\n",
         rychlost + dosli + "4 hodiny a prešiel 400 km.\n" + otazka("2 hodiny") + chytili +
             " Prešiel si teda ešte 200 km. Ale bola to drahá cesta.",
         0, 0, 600, 112, 6},
        {"caught, jail", 0, 699, 1.0f, 2, {{600, 500}, {1201, 700}, {20, 1}}, "a\n",
         rychlost + dosli + "0 hodín a prešiel 0 km.\n" + otazka("2 hodiny") + chytili +
             " Ale toľko už bohužiaľ v banke nemáš. Ideš za mreže...\n\n     Smola...",
         0, -1, 0, 104, 0, true},
    };
    // clang-format on
    for (const Jazda &j : pripady) jazdi(j, vlakom, &Stav::vkm);
}

// At 30 km/h and 0.80 an hour costs 24, so this cash would buy over 83 million hours. That is far
// beyond int16_t, so the limit to the 12 hours chosen has to come before any narrowing.
TEST(Vlak, ARichPlayerCannotOverflowTheAffordableHours) {
    Hra h;
    h.s.hotovost = 2000000000;
    h.d.vlakcena = 0.8f;
    h.d.hodiny = 12;
    h.d.k = 12;
    dane(h, {{600, 599}, {1201, 0}});
    EXPECT_EQ(faza(h, "", vlakom), "Vlak šiel priemernou rýchlosťou 30 km/hod, takže si "
                                   "úspešne\nzdolal 360 km a stálo ťa to 288 peňazí.");
    // 360 km at 0.8f cost a hair over 288, and dropping the fraction of what remains makes the
    // loss 289. A float cannot show this near two thousand million, where its steps are 128 wide.
    EXPECT_EQ(h.s.hotovost, 2000000000 - 289);
}
