// SPDX-License-Identifier: MIT
// Recordings in memory: the format and its bad forms, a game recorded and
// replayed byte for byte, and the verification core against played games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "nahravka/nahravka.h"
#include "tests/spolocne/hrac.h"

namespace {

const std::string HLAVA = "vandrola-nahravka 1\nseed 1009\nterminal 0\n";

// A game played in memory on `sklad` with `vstup`, recorded; its output and
// the recording.
struct Nahrana {
    std::string von, nahravka;
};

Nahrana nahraj(const std::string &vstup, const Sklad &sklad, long long seed = SEED) {
    Hra h;
    Terminal t{vstup};
    pripoj(h.k, t);
    std::string z = hlavicka(seed, false);
    Zapis zapis = [&z](const std::string &r) { z += r; };
    int64_t ms = 0;
    nahravaj(
        h.k, [&ms] { return ms += 250; }, zapis);
    h.sklad = nahravany(sklad, zapis);
    h.hodinky = [seed] { return seed; };
    hraj(h);
    return {t.von, z};
}

// The recording replayed in memory, as fast as it goes.
std::string prehraj(const std::string &data) {
    Citanie c = precitaj(data);
    EXPECT_TRUE(c.n) << c.chyba;
    if (!c.n) return {};
    Hra h;
    Terminal t;
    pripoj(h.k, t);
    prehravaj(h.k, *c.n, nullptr);
    h.sklad = prehravany(*c.n);
    h.hodinky = [s = c.n->seed] { return s; };
    hraj(h);
    return t.von;
}

} // namespace

TEST(Nahravka, BadRecordingsAreToldWhyAndCutOnesReplayTheirCompleteLines) {
    const struct {
        std::string data, chyba;
    } pripady[] = {
        {"", "empty, not a recording"},
        {"vandrola-nahravka 1\nseed 10", "line 2: the header is cut short"},
        {"vandrola-nahravka 1\n", "line 2: the header is cut short"},
        {"vandrola-nahravka 2\nseed 1\nterminal 0\n",
         "line 1: version 2, this program reads version 1"},
        {"vandrola-nahravka x\n", "line 1: not a version number"},
        {"vandrola-zaznam 1\nseed 1\nterminal 0\n", "not a recording of this game"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not a recording of this game"},
        {"vandrola-nahravka 1\nseed 4294967296\nterminal 0\n", "line 2: no seed"},
        {"vandrola-nahravka 1\nseed 1\nterminal 2\n", "line 3: no terminal line"},
        {HLAVA + "v 5 0a\nv 4 0a\n", "line 5: time runs backwards"},
        {HLAVA + "v 5 0g\n", "line 4: a bad input record"},
        {HLAVA + "v 5 \n", "line 4: a bad input record"},
        {HLAVA + "t 00\n", "line 4: a bad table"},
        {HLAVA + "u " + std::string(300, '0') + "\n", "line 4: a bad saved table"},
        {HLAVA + "x 1\n", "line 4: not a record of this version"},
        {HLAVA + "pravidla 2\n", "line 4: rules version 2, this program plays version 1"},
        {HLAVA + "pravidla x\n", "line 4: not a version of the rules"},
        {HLAVA + "v 0 0a\npravidla 1\n", "line 5: not a record of this version"},
        {HLAVA + "l ABC\n", "line 4: a bad ticket"},
    };
    for (const auto &p : pripady) {
        Citanie c = precitaj(p.data);
        EXPECT_FALSE(c.n) << p.data;
        EXPECT_EQ(c.chyba, p.chyba) << p.data;
    }
    // Cut after its header, or inside a later line: not bad.
    for (const std::string &d : {HLAVA, HLAVA + "v 0 0a\nv 10 323", HLAVA + "v 0 0a\n"}) {
        Citanie c = precitaj(d);
        ASSERT_TRUE(c.n) << c.chyba;
        EXPECT_EQ(c.n->seed, 1009);
        EXPECT_EQ(c.n->vstupy.size(), d == HLAVA ? 0u : 1u);
    }
    EXPECT_EQ(prehraj(HLAVA), FF + UVOD + "\n"); // ends as closed input does
}

TEST(Nahravka, AGameReplaysByteForByteWhateverItsTableWas) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    const struct {
        const char *co;
        std::function<Sklad()> sklad;
    } pripady[] = {
        {"an existing table", [] { return Pamat(stara_tabulka()).sklad(); }},
        {"no table yet", [] { return Pamat().sklad(); }},
        {"a table that can't be saved",
         [] { return len_na_citanie(stara_tabulka(), "./desat.txt: Read-only file system"); }},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.co);
        // The whole game, and its input closed after every tenth of it.
        for (size_t kolko : {z.vstup.size(), z.vstup.size() / 2, z.vstup.size() - 3, size_t{1}}) {
            Nahrana n = nahraj(z.vstup.substr(0, kolko), p.sklad());
            EXPECT_EQ(prehraj(n.nahravka), n.von) << kolko;
        }
    }
    // The table another game saved meanwhile is the one the replay shows.
    Pamat tabulka(stara_tabulka());
    Sklad s = tabulka.sklad();
    Sklad medzitym = s;
    medzitym.uprav = [&](Tabulka &t, const Zmena &zmen) {
        *tabulka.bajty = predvoleny(); // another game's save, just before this one's
        return s.uprav(t, zmen);
    };
    Nahrana n = nahraj(z.vstup, medzitym);
    EXPECT_EQ(prehraj(n.nahravka), n.von);
    EXPECT_NE(n.von.find("     nobody  za 999"), std::string::npos);
}

TEST(Nahravka, AnOldRecordingKeptInTheTreeStillPlaysItsGame) {
    const std::string stara = obsah(NAHRAVKY "/cela-hra-v1.vandrola");
    ASSERT_TRUE(stara.starts_with("vandrola-nahravka 1\n"));
    EXPECT_EQ(prehraj(stara), obsah(WEB "/cela-hra.von"));
    Citanie c = precitaj(stara);
    ASSERT_TRUE(c.n);
    std::string vstup;
    for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
    EXPECT_EQ(vstup, obsah(WEB "/cela-hra.vstup"));
}

TEST(Nahravka, TheVerificationCoreFindsThePlayedVerdict) {
    // Whole games of the scripted player on several seeds, as played; one at
    // least ends with money in the bank, which the verdict counts.
    bool v_banke = false;
    std::string cela; // a whole game's input
    for (long long seed : {1LL, 7LL, 1009LL, 4242LL, 65535LL}) {
        SCOPED_TRACE(seed);
        Hra h;
        Pamat tabulka;
        h.sklad = tabulka.sklad();
        Terminal t;
        t.hrac = [&h](const std::string &von) { return rozumny(h, von); };
        pripoj(h.k, t);
        h.hodinky = [seed] { return seed; };
        hraj(h);
        v_banke = v_banke || (!h.basa && h.s.banka != 0);
        if (seed == SEED) cela = t.vstup;
        const Overenie o = over(seed, t.vstup);
        EXPECT_EQ(o.ako, h.basa ? Overenie::Ako::basa : Overenie::Ako::dohrana);
        EXPECT_EQ(o.dni, h.s.den);
        EXPECT_EQ(o.penazi, h.s.hotovost + h.s.banka);
        if (!h.basa) {
            EXPECT_EQ(o.meno, std::optional<std::string>("Automat"));
            EXPECT_EQ(o.meno, h.meno);
        }
        // A recording cut before the name: finished, with no name.
        const Overenie bez = over(seed, t.vstup.substr(0, t.vstup.rfind("Automat")));
        if (!h.basa) {
            EXPECT_EQ(bez.ako, Overenie::Ako::dohrana);
            EXPECT_FALSE(bez.meno);
        }
        // Another seed is another game: not this verdict.
        const Overenie ina = over(seed + 1, t.vstup);
        EXPECT_FALSE(ina.ako == o.ako && ina.dni == o.dni && ina.penazi == o.penazi);
    }
    // The scripted player has its wage paid in cash; this one has it paid
    // into the bank, where some is left at the end, for the verdict to count.
    {
        Hra h;
        Pamat tabulka;
        h.sklad = tabulka.sklad();
        Terminal t;
        t.hrac = [&](const std::string &von) {
            return von.ends_with("(B/H) > ") ? std::string("b\n") : rozumny(h, von);
        };
        pripoj(h.k, t);
        h.hodinky = [] { return SEED; };
        hraj(h);
        ASSERT_FALSE(h.basa);
        v_banke = v_banke || h.s.banka != 0;
        EXPECT_EQ(over(SEED, t.vstup).penazi, h.s.hotovost + h.s.banka);
    }
    EXPECT_TRUE(v_banke) << "no game here ends with money in the bank";
    // Input that ends early, and the bounds: exactly 1 MiB is played.
    EXPECT_EQ(over(SEED, "\n").ako, Overenie::Ako::vstup);
    ASSERT_FALSE(cela.empty());
    std::string plna = cela + std::string(strop_bajtov - cela.size(), '\n');
    EXPECT_EQ(over(SEED, plna).ako, Overenie::Ako::dohrana);
    EXPECT_EQ(over(SEED, plna + "\n").ako, Overenie::Ako::strop);
    EXPECT_EQ(over(SEED, std::string(strop_bajtov + 1, '\n')).ako, Overenie::Ako::strop);
    // Resting every day: many days for few bytes, stopped at the bound.
    std::string lenive = "\n0\n";
    while (lenive.size() < strop_bajtov - 2) lenive += "n\n";
    const Overenie dlho = over(SEED, lenive);
    EXPECT_EQ(dlho.ako, Overenie::Ako::strop);
    EXPECT_EQ(dlho.chyba, "more than 100000 days");
}

TEST(Nahravka, ACastIsAsciicastWithItsBytesIntact) {
    EXPECT_EQ(cast_hlavicka(),
              "{\"version\": 2, \"width\": 80, \"height\": 25, \"title\": \"Vandrola\"}\n");
    EXPECT_EQ(cast_udalost(1.5, "Ľudo\n\x1b[H\x1b[2J\f\"\\"),
              "[1.500000, \"o\", \"Ľudo\\r\\n\\u001b[H\\u001b[2J\\u000c\\\"\\\\\"]\n");
    EXPECT_EQ(cast_udalost(0, "a\xFF\xC3z\xE0\x80\x80"),
              "[0.000000, \"o\", \"a\\ufffd\\ufffdz\\ufffd\\ufffd\\ufffd\"]\n");
}

// A recording names the rules it was played by; one without the line is of
// the first rules, and each is written afresh as it came.
TEST(Nahravka, ARecordingNamesItsRulesAndAnOldOneIsOfTheFirst) {
    EXPECT_EQ(hlavicka(1009, false), HLAVA + "pravidla 1\n");
    for (const std::string &d : {HLAVA + "v 0 0a\n", HLAVA + "pravidla 1\nv 0 0a\n"}) {
        const Citanie c = precitaj(d);
        ASSERT_TRUE(c.n) << c.chyba;
        EXPECT_EQ(c.n->pravidla.value_or(1), verzia_pravidiel);
        EXPECT_EQ(kanonicka(*c.n), d);
    }
}

// The bound of days holds its last day and no more, however the input's
// bytes fall into reads: a journey that rests until day 99 921 and then
// travels as the scripted player does finishes on day 100 000 exactly and
// is verified; one that rests until day 99 999 finishes on day 100 068 and
// is over the bound, though nothing is left to read after its last line.
TEST(Nahravka, TheBoundOfDaysHoldsItsLastDayAndNoMore) {
    for (const int64_t od : {99921LL, 99999LL}) {
        SCOPED_TRACE(od);
        Hra h;
        Pamat tabulka;
        h.sklad = tabulka.sklad();
        Terminal t;
        t.najviac = 10000000;
        t.hrac = [&h, od](const std::string &von) {
            if (h.s.den >= od) return rozumny(h, von);
            return std::string(von.ends_with("Koľko si vezmeš? > ") ? "0\n" : "n\n");
        };
        pripoj(h.k, t);
        h.semienko = SEED;
        hraj(h);
        ASSERT_TRUE(h.dohrana);
        ASSERT_EQ(h.s.den, od == 99921 ? strop_dni : 100068);
        ASSERT_LE(t.vstup.size(), strop_bajtov);
        const Overenie o = over(SEED, t.vstup);
        if (h.s.den <= strop_dni) {
            EXPECT_EQ(o.ako, Overenie::Ako::dohrana) << o.chyba;
            EXPECT_EQ(o.dni, strop_dni);
        } else {
            EXPECT_EQ(o.ako, Overenie::Ako::strop);
        }
    }
}

// A game still being played is verified as its input comes: going on from
// where the last part left it gives at every point the verdict of a replay
// of all the input so far, whether the parts end at line ends or inside a
// line (a read cut short, which more input makes longer); and it does go
// on from a later day, not from the start.
TEST(Nahravka, TheCoreGoesOnFromWhereItStoodWithTheVerdictOfAWholeReplay) {
    auto rovnake = [](const Overenie &a, const Overenie &b) {
        return a.ako == b.ako && a.dni == b.dni && a.ostava == b.ostava && a.penazi == b.penazi &&
               a.meno == b.meno && a.chyba == b.chyba;
    };
    for (long long seed : {1LL, 1009LL, 4242LL}) {
        SCOPED_TRACE(seed);
        const std::string vstup = nahraj_hru(static_cast<uint32_t>(seed)).vstup;
        for (const size_t krok : {size_t{0}, size_t{5}, size_t{97}}) {
            SCOPED_TRACE(krok);
            Postup p;
            size_t po = 0, dalej = 0;
            while (po < vstup.size()) {
                po = krok ? std::min(vstup.size(), po + krok) : vstup.find('\n', po) + 1;
                const std::string_view cast(vstup.data(), po);
                const Overenie o = over(seed, cast, p);
                ASSERT_TRUE(rovnake(o, over(seed, cast))) << "at byte " << po;
                if (p.ma && p.poz > 0) ++dalej;
            }
            EXPECT_EQ(over(seed, vstup, p).ako, Overenie::Ako::dohrana);
            EXPECT_GT(dalej, 0u) << "never went on from a later day";
        }
    }
}

// A journey drawn day by day is what its replay shows at each day's start
// (the day, the kilometres left, the cash), and what befell the player is
// told on the day the game tells it.
TEST(Cesta, EachDayIsWhatTheReplayShowsAtItsStartWithItsEvents) {
    for (uint32_t seed : {1009u, 7u, 4242u, 2u}) {
        SCOPED_TRACE(seed);
        const Nahrata n = nahraj_hru(seed);
        Hra h;
        Pamat t;
        h.sklad = t.sklad();
        h.semienko = seed;
        const std::string von = zahraj(h, n.vstup, seed);
        const std::vector<DenCesty> c = cesta(seed, n.vstup);
        // Each day's screen, and the texts of its events up to the next one.
        size_t i = 0, d = 0;
        int udalosti = 0;
        while ((i = von.find(". deň.\n\nEšte ti ostáva ", i)) != std::string::npos) {
            size_t zac = i; // the day's number, just before
            while (zac > 0 && von[zac - 1] >= '0' && von[zac - 1] <= '9') --zac;
            long long den = 0, km = 0, cash = 0;
            ASSERT_EQ(
                std::sscanf(von.c_str() + zac,
                            "%lld. deň.\n\nEšte ti ostáva %lld km.\nMáš pri sebe %lld peňazí.",
                            &den, &km, &cash),
                3)
                << von.substr(zac, 80);
            ASSERT_LT(d, c.size());
            EXPECT_EQ(c[d].den, den);
            EXPECT_EQ(c[d].ostava, km);
            EXPECT_EQ(c[d].penazi, cash);
            const size_t dalsi = von.find(". deň.\n\nEšte ti ostáva ", i + 1);
            const std::string den_text =
                von.substr(i, dalsi == std::string::npos ? std::string::npos : dalsi - i);
            auto kolko = [&](const char *s) {
                int k = 0;
                for (size_t j = 0; (j = den_text.find(s, j)) != std::string::npos; ++j) ++k;
                return k;
            };
            auto ma = [&](Udalost u) {
                return static_cast<int>(std::count(c[d].udalosti.begin(), c[d].udalosti.end(), u));
            };
            EXPECT_EQ(ma(Udalost::pokuta), kolko("Chytil ťa revízor"));
            EXPECT_EQ(ma(Udalost::nacierno),
                      kolko("Chytil ťa revízor") + kolko("Mal si ty šťastie"));
            EXPECT_EQ(ma(Udalost::basa), kolko("Ideš za mreže"));
            EXPECT_EQ(ma(Udalost::kolaps), kolko("Si úplne zničený"));
            udalosti += static_cast<int>(c[d].udalosti.size());
            ++d;
            i += 1;
        }
        EXPECT_EQ(d, c.size());
        EXPECT_LE(c.back().den, n.dni); // the last day begun, of the journey's days
        if (seed == 1009) {
            EXPECT_GT(udalosti, 0) << "the scripted player rides without a ticket";
        }
    }
}
