// SPDX-License-Identifier: MIT
// The game in English: the same journeys by the same rules, its own texts,
// letters and plural forms.
#include <gtest/gtest.h>

#include <string>

#include "nahravka/nahravka.h"
#include "tests/spolocne/hrac.h"

namespace {

const Jazyk &anglictina() {
    const Jazyk *j = jazyk("en");
    if (!j) throw std::logic_error("this build has no English");
    return *j;
}

Hra po_anglicky() {
    Hra h;
    h.k.jazyk = &anglictina();
    return h;
}

// The scripted player's whole game in `j`: what it showed, and its verdict.
struct Hrana {
    std::string von;
    int64_t dni, penazi;
};
Hrana zahrana(uint32_t seed, const Jazyk &j) {
    Hra h;
    h.k.jazyk = &j;
    Terminal t;
    t.hrac = [&h](const std::string &von) { return rozumny(h, von); };
    pripoj(h.k, t);
    Pamat tabulka;
    h.sklad = tabulka.sklad();
    h.semienko = seed;
    hraj(h);
    return {t.von, h.s.den, h.s.hotovost + h.s.banka};
}

} // namespace

// Each seed's journey is the same in English, answered with English letters:
// its days and money, and so its rank. What the English game shows is all
// English, which a Slovak text left untranslated would break (every one of
// them but the shortest has a letter only Slovak uses).
TEST(Jazyk, AnEnglishJourneyIsItsSlovakTwin) {
    // 21 and 102 ask whether to ride without a ticket.
    for (uint32_t seed : {1009u, 1u, 21u, 77u, 102u, 4242u, 65535u, 3000000000u}) {
        const Hrana sk = zahrana(seed, slovencina), en = zahrana(seed, anglictina());
        EXPECT_EQ(en.dni, sk.dni) << seed;
        EXPECT_EQ(en.penazi, sk.penazi) << seed;
        EXPECT_NE(en.von.find("So you did it in " + std::to_string(sk.dni) + " days. "),
                  std::string::npos)
            << seed;
        for (unsigned char c : en.von) ASSERT_LT(c, 0x80) << seed << ": " << en.von;
        // The verification core plays it by its recording's language.
        const Nahrata n = nahraj_hru(seed, "Automat", anglictina());
        const Citanie c = precitaj(n.nahravka);
        ASSERT_TRUE(c.n) << c.chyba;
        std::string vstup;
        for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
        const Overenie o = over(seed, vstup, jazyk_nahravky(*c.n));
        EXPECT_EQ(o.ako, Overenie::Ako::dohrana) << seed;
        EXPECT_EQ(o.dni, sk.dni) << seed;
        EXPECT_EQ(o.penazi, sk.penazi) << seed;
    }
}

TEST(Jazyk, ADayInEnglishByteForByte) {
    Hra h = po_anglicky();
    h.s.den = 1;
    // The wage, the train and the bus running, their fares.
    dane(h, {{101, 67}, {100, 60}, {100, 30}, {16, 3}, {23, 4}});
    EXPECT_EQ(faza(h, "", rano),
              "Day 1.\n\nYou still have 40000 km to go.\nYou carry 0 crowns.\n"
              "There's an odd job here for 67 crowns an hour.\nFrom here you "
              "can go on foot, by bus (0.80 cr./km), by train (1.20 cr./km).\n\n");
    // "a" is no answer in English; "y" is.
    EXPECT_EQ(faza(h, "a\n", hladaj), "Do you want to find an ATM ?(Y/N) > ");
    dane(h, {{3, 0}});
    EXPECT_EQ(faza(h, "Y\n1\n", hladaj),
              "Do you want to find an ATM ?(Y/N) > Within an hour or so you found a working "
              "ATM.\nYou have 20000 crowns there. How much will you take? > Now you carry 1 "
              "crown.\n\n");
    // Work, its pay taken in cash by any letter but the bank's.
    dane(h, {{12, 6}});
    EXPECT_EQ(faza(h, "y\n1\nh\n", robota),
              "Will you work today as well? (Y/N) > And how many hours would you give it? (1 - "
              "11) > For 1 hour you sorted peas.\nYou earned 67 crowns, though. B.) put them in "
              "the Bank, C.) take them in Cash.\n(B/C) > You now carry 68 crowns.\n\n");
    // "v", the Slovak train, names no means in English.
    EXPECT_EQ(faza(h, "y\nv\n2\n", cestuj),
              "You still have 10 hours for travelling. Will you move on another\nkilometre or "
              "two? (Y/N) > Choose your transport. T.) Train ,B.) Bus ,F.) Feet. (T/B/F) > How "
              "many hours will you go this way? (1 - 10) > Wait... You chose some transport "
              "that doesn't exist...\nSo, nowhere.\n");
    // The train, until the cash runs out; the rest without a ticket, fined.
    dane(h, {{600, 500}, {1201, 200}, {20, 1}});
    h.cast = Cast::cestuj; // a new question, not the hours of the last
    EXPECT_EQ(faza(h, "y\nT\n3\ny\n", cestuj),
              "You still have 10 hours for travelling. Will you move on another\nkilometre or "
              "two? (Y/N) > Choose your transport. T.) Train ,B.) Bus ,F.) Feet. (T/B/F) > How "
              "many hours will you go this way? (1 - 10) > The train went at an average speed "
              "of 50 km/h, so your money ran\nout: you travelled only 1 hour and covered 50 "
              "km.\nYou still have 2 hours to go. Will you risk it without a ticket? (Y/N) > "
              "Oops. Somehow it didn't work out. The inspector caught you, and you had to pay\n"
              "the fare plus a 500-crown fine. So you covered another 100 km. But it was a "
              "costly ride.");
    EXPECT_EQ(h.s.banka, 19378); // 1.2 as a float is a hair over: the fare a crown more
    EXPECT_EQ(h.s.ostava, 40000 - 150);
}

// English has two forms, one for 1 and one for any other count: each
// counted thing at the end of the journey takes its own.
TEST(Jazyk, EachCountInItsPluralForm) {
    const struct {
        int n;
        const char *dni, *penazi, *riadok, *miesto;
    } pocty[] = {
        {1, "in 1 day. ", "You now have 1 crown.", "in   1 day,", "of 1 traveller."},
        {2, "in 2 days. ", "You now have 2 crowns.", "in   2 days,", "of 2 travellers."},
        {5, "in 5 days. ", "You now have 5 crowns.", "in   5 days,", "of 5 travellers."},
        {21, "in 21 days. ", "You now have 21 crowns.", "in  21 days,", "of 21 travellers."},
    };
    for (const auto &p : pocty) {
        Hra h = po_anglicky();
        h.s.den = p.n;
        h.s.banka = p.n;
        const std::string von = faza(h, "\n", zaver);
        EXPECT_NE(von.find(std::string("So you did it ") + p.dni), std::string::npos) << von;
        EXPECT_NE(von.find(p.penazi), std::string::npos) << von;
        Tabulka t = z_obrazu({});
        t.dni[0] = static_cast<int16_t>(p.n);
        Konzola &k = h.k;
        k.von.clear();
        ukaz(k, t, false);
        ukaz_miesto(k, Miesto{3, p.n, false});
        EXPECT_NE(k.von.find(p.riadok), std::string::npos) << k.von;
        EXPECT_NE(k.von.find(std::string("In the world you are number 3 ") + p.miesto),
                  std::string::npos)
            << k.von;
    }
}

TEST(Jazyk, ARecordingSaysItsLanguageAndOneThisBuildLacksIsRefused) {
    EXPECT_EQ(hlavicka(5, false), "vandrola-nahravka 1\nseed 5\nterminal 0\npravidla 1\n");
    const std::string en = hlavicka(5, false, anglictina());
    EXPECT_EQ(en, "vandrola-nahravka 1\nseed 5\nterminal 0\npravidla 1\njazyk en\n");
    const Citanie c = precitaj(en + "v 1 0a\n");
    ASSERT_TRUE(c.n) << c.chyba;
    EXPECT_EQ(&jazyk_nahravky(*c.n), &anglictina());
    EXPECT_EQ(kanonicka(*c.n), en + "v 1 0a\n");
    // Without the rules' line the language comes right after the header.
    EXPECT_EQ(&jazyk_nahravky(*precitaj("vandrola-nahravka 1\nseed 5\nterminal 0\njazyk en\n").n),
              &anglictina());
    EXPECT_EQ(&jazyk_nahravky(*precitaj(hlavicka(5, false)).n), &slovencina);
    const struct {
        std::string data, chyba;
    } zle[] = {
        {"vandrola-nahravka 1\nseed 5\nterminal 0\npravidla 1\njazyk xx\n",
         "line 5: a game in language 'xx', this program plays sk, en"},
        {"vandrola-nahravka 1\nseed 5\nterminal 0\njazyk \x1b[2J\n",
         "line 4: a game in language '?[2J', this program plays sk, en"},
        // Only in the header, and once.
        {en + "jazyk en\n", "line 6: not a record of this version"},
        {"vandrola-nahravka 1\nseed 5\nterminal 0\nv 1 0a\njazyk en\n",
         "line 5: not a record of this version"},
    };
    for (const auto &z : zle) EXPECT_EQ(precitaj(z.data).chyba, z.chyba) << z.data;
}
