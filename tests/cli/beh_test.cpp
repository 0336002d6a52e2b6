// SPDX-License-Identifier: MIT
// The one dispatch on a platform of the test's making: a replay's pace and
// its cast's clock, and a recording as it is written.
#include <gtest/gtest.h>

#include <map>

#include "cli/beh.h"
#include "nahravka/nahravka.h"
#include "tests/spolocne/hrac.h"

namespace {

// Files in memory, sleeps written down, a clock that moves by the sleeps;
// writes that fail, and a world that is down, where a test asks.
struct Platforma final : Sluzby {
    mutable std::map<std::string, std::string> subory;
    mutable std::vector<int64_t> spanky;
    mutable int64_t teraz = 0;
    bool zapis_zlyha = false, svet_dole = false;
    std::shared_ptr<Svet> svet_ako; // the world a test gives, when it gives one
    Odklad odk;
    int64_t ms() const override { return teraz; }
    void spi(int64_t ms) const override {
        spanky.push_back(ms);
        teraz += ms;
    }
    std::string nacitaj(const std::string &c, std::string &d) const override {
        if (!subory.count(c)) return std::string("No such file or directory");
        d = subory[c];
        return std::string();
    }
    std::string vytvor(const std::string &c, Zapisovac &z) const override {
        return pokracuj(c, 0, z);
    }
    std::string pokracuj(const std::string &c, size_t nechaj, Zapisovac &z) const override {
        if (zapis_zlyha) {
            z = [](const std::string &) { return errno = ENOSPC, false; };
            return std::string();
        }
        subory[c].resize(std::min(nechaj, subory[c].size()));
        z = [this, c](const std::string &r) {
            subory[c] += r;
            return true;
        };
        return std::string();
    }
    mutable std::string ozveny; // what was echoed, as a terminal would show it
    void ozvena(const std::string &b) const override { ozveny += b; }
    std::shared_ptr<Svet> svet(const std::string &, Sklad zaloha) const override {
        if (svet_ako) return svet_ako;
        if (!svet_dole) return nullptr;
        return nedostupny("down", "down", zaloha);
    }
    const Odklad &odklad() const override { return odk; }
    void dohrana() const override {}
};

int spusti(Platforma &p, std::vector<std::string> argv, std::string &von, Sklad sklad,
           const std::string &vstup = "") {
    argv.insert(argv.begin(), "vandrola");
    std::vector<char *> a;
    for (std::string &x : argv) a.push_back(x.data());
    const Volby v = volby(static_cast<int>(a.size()), a.data());
    Hra h;
    Terminal t{vstup};
    pripoj(h.k, t);
    h.sklad = sklad;
    h.hodinky = [] { return 1009LL + 65536 * 3; };
    std::string chyby;
    int stav = beh(h, v, "./desat.txt", p, [&](const std::string &s) { chyby += s; });
    EXPECT_EQ(chyby, "");
    von = t.von;
    return stav;
}

} // namespace

TEST(Beh, AReplayKeepsTheRecordedPaceWithLongPausesCut) {
    // The inputs come at 0, 500, 10500 and 10600 ms, so the gaps are 0, 500, 10000 and 100. The
    // long one is cut to 2000 and only then divided by the speed: at speed 2 it lasts 1000, where
    // dividing first would leave 5000 and a cut to 2000. Speed 0 sleeps not at all, yet its cast
    // keeps the times of speed 1.
    const std::string nahravka = hlavicka(SEED, false) + riadok_vstupu(0, "\n") +
                                 riadok_vstupu(500, "0\n") + riadok_vstupu(10500, "n\n") +
                                 riadok_vstupu(10600, "a\n");
    const struct {
        const char *rychlost;
        std::vector<int64_t> spanky;
        std::vector<std::string> casy; // of the cast's events, from its first input
    } pripady[] = {
        {"1", {0, 500, 2000, 100}, {"0.000000", "0.500000", "2.500000", "2.600000"}},
        {"2", {0, 250, 1000, 50}, {"0.000000", "0.250000", "1.250000", "1.300000"}},
        {"0", {}, {"0.000000", "0.500000", "2.500000", "2.600000"}},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.rychlost);
        Platforma pl;
        pl.subory["z"] = nahravka;
        std::string von;
        EXPECT_EQ(spusti(pl, {"--replay", "z", "--speed", p.rychlost, "--cast", "c"}, von,
                         len_na_citanie("", "untouched")),
                  0);
        EXPECT_EQ(pl.spanky, p.spanky);
        // Each answer appears in the cast at its time, after what it answers.
        const std::string &cast = pl.subory["c"];
        size_t od = 0;
        for (size_t i = 0; i < p.casy.size(); ++i) {
            const std::string odpoved = std::string(", \"o\", \"") +
                                        (i == 0   ? "\\r\\n"
                                         : i == 1 ? "0\\r\\n"
                                         : i == 2 ? "n\\r\\n"
                                                  : "a\\r\\n") +
                                        "\"]\n";
            // Each search starts where the last event was found, so the events must come in order,
            // though other output may stand between them.
            const size_t kde = cast.find("[" + p.casy[i] + odpoved, od);
            EXPECT_NE(kde, std::string::npos) << i << cast.substr(od, 300);
            // After a miss the old position stays, since substr() from npos would throw and hide
            // the remaining checks.
            od = kde == std::string::npos ? od : kde;
        }
        EXPECT_EQ(pl.subory.size(), 2u); // the recording and the cast, nothing else
    }
}

TEST(Beh, ARecordingHeadsItselfWithTheSeedTheGameTakes) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Platforma pl;
    std::string von;
    Pamat tabulka(stara_tabulka());
    // The clock's seconds, of which the game takes the low 16 bits.
    ASSERT_EQ(spusti(pl, {"--record", "z"}, von, tabulka.sklad(), z.vstup), 0);
    EXPECT_EQ(von, z.von);
    Citanie c = precitaj(pl.subory["z"]);
    ASSERT_TRUE(c.n) << c.chyba;
    EXPECT_EQ(c.n->seed, SEED);
    std::string vstup;
    // The recording may split the input into pieces of its own, so only the joined bytes are
    // compared.
    for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
    EXPECT_EQ(vstup, z.vstup);
    EXPECT_EQ(c.n->tab, Nahravka::Tab::nacitana);
    EXPECT_EQ(c.n->tabulka, stara_tabulka());
    EXPECT_FALSE(c.n->ulozenie);
}

// The exit status, from everything that failed, each told on its line.
TEST(Beh, TheExitStatusSaysWhetherAnythingFailed) {
    const Nahrata hra = nahraj_hru(1009);
    Sklad zly = Pamat().sklad();
    zly.nacitaj = [](bool) {
        Nacitanie n;
        n.chyba = "./desat.txt: Permission denied";
        return n;
    };
    zly.over = [] { return std::string("./desat.txt: Permission denied"); };
    const struct {
        const char *co;
        std::vector<std::string> argv;
        bool zapis_zlyha; // the recording's file takes no line
        bool svet;        // a world that can't be reached
        int stav;
        std::string chyby;
    } pripady[] = {
        {"a whole game", {"--seed", "1009"}, false, false, 0, ""},
        {"the table's store fails",
         {"--seed", "1009"},
         false,
         false,
         1,
         "vandrola: ./desat.txt: Permission denied\n"},
        {"the recording can't be written",
         {"--seed", "1009", "--record", "r"},
         true,
         false,
         1,
         "vandrola: r: "},
        {"the world can't be reached",
         {"--server", "http://x"},
         false,
         true,
         1,
         "vandrola: http://x: down\n"},
        {"bad usage", {"--seed"}, false, false, 2, "vandrola: option '--seed' wants an argument\n"},
        {"the table alone", {"--scores"}, false, false, 0, ""},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.co);
        Platforma s;
        s.zapis_zlyha = p.zapis_zlyha;
        s.svet_dole = p.svet;
        std::vector<std::string> argv = p.argv;
        argv.insert(argv.begin(), "vandrola");
        std::vector<char *> a;
        for (std::string &x : argv) a.push_back(x.data());
        const Volby v = volby(static_cast<int>(a.size()), a.data());
        Hra h;
        Terminal t{hra.vstup};
        pripoj(h.k, t);
        h.sklad = std::string(p.co) == "the table's store fails" ? zly : Pamat().sklad();
        h.hodinky = [] { return 1009LL; };
        std::string chyby;
        EXPECT_EQ(beh(h, v, "./desat.txt", s, [&](const std::string &x) { chyby += x; }), p.stav);
        EXPECT_TRUE(chyby.starts_with(p.chyby)) << chyby;
        EXPECT_EQ(chyby.empty(), p.chyby.empty()) << chyby;
    }
}

namespace {

// A world whose one followed game is `dalej`'s; nothing else is asked of it.
struct Sledovany final : Nedostupny {
    Sledovanie dalej;
    Sledovany() : Nedostupny("none", "none", {}) {}
    Sledovanie sleduj(long long) override { return dalej; }
    std::string z_desiatky(std::string &) override { return "none"; }
};

// Game 5 followed in world `w` on `s`: the exit status, and what was told.
// A followed game whose lines all come at once, and then its end.
std::shared_ptr<Sledovany> naraz(const std::string &hra) {
    auto w = std::make_shared<Sledovany>();
    auto poslane = std::make_shared<bool>(false);
    w->dalej = [hra, poslane](std::string &riadky, std::string &, std::string &) {
        if (*poslane) return false;
        riadky = hra;
        return *poslane = true;
    };
    return w;
}

std::pair<int, std::string> sleduj_5(const std::shared_ptr<Svet> &w, Platforma &s,
                                     std::string *von = nullptr) {
    s.svet_ako = w;
    std::vector<std::string> argv = {"vandrola", "--server", "http://x", "--watch", "5"};
    std::vector<char *> a;
    for (std::string &x : argv) a.push_back(x.data());
    Hra h;
    Terminal t;
    pripoj(h.k, t);
    h.sklad = Pamat().sklad();
    std::string chyby;
    const int stav = beh(h, volby(static_cast<int>(a.size()), a.data()), "./desat.txt", s,
                         [&](const std::string &x) { chyby += x; });
    if (von) *von = t.von;
    return {stav, chyby};
}

} // namespace

// A followed game stops at a recording's bound, whatever the server goes on
// sending, and says why; lines that are no recording end it at once.
TEST(Beh, AFollowedGameStopsAtTheBoundOfARecording) {
    const struct {
        const char *co;
        std::string riadok; // sent again and again after the header
        std::string chyba;
    } pripady[] = {
        {"endless reads", riadok_vstupu(1, std::string(4096, 'a')),
         "the server was lost: the game is over the bound of a recording"},
        {"no recording", "hello\n",
         "the server was lost: not a recording: line 5: not a record of this version"},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.co);
        auto w = std::make_shared<Sledovany>();
        int volani = 0;
        w->dalej = [&](std::string &riadky, std::string &, std::string &) {
            riadky = volani++ ? p.riadok : hlavicka(1009, false);
            return volani < 100000; // bounded, far past the bound
        };
        Platforma s;
        const auto [stav, chyby] = sleduj_5(w, s);
        EXPECT_EQ(stav, 1);
        EXPECT_TRUE(chyby.ends_with("vandrola: http://x: game 5: " + p.chyba + "\n")) << chyby;
        EXPECT_LT(volani, 3000); // stopped at the bound, not at the stream's end
    }
}

// A game played in English is shown to its watchers in English, whatever
// the watcher's own game would be in.
TEST(Beh, AFollowedEnglishGameIsShownInEnglish) {
    const std::string hra = hlavicka(1009, false, *jazyk("en")) + riadok_vstupu(10, "\n") +
                            riadok_vstupu(20, "0\n") + riadok_vstupu(30, "y\n");
    const auto w = naraz(hra);
    Platforma s;
    std::string von;
    EXPECT_EQ(sleduj_5(w, s, &von).first, 0);
    EXPECT_NE(von.find("You have 20000 crowns there. How much will you take? > "),
              std::string::npos)
        << von;
    EXPECT_NE(von.find("Do you want to find an ATM ?(Y/N) > "), std::string::npos) << von;
    EXPECT_EQ(von.find("peňazí"), std::string::npos) << von;
}

// A followed game echoes its player's answers as a replay does, each as a
// terminal shows typed bytes, among the game's own output.
TEST(Beh, AFollowedGameEchoesItsAnswersAsAReplayDoes) {
    const std::string vstupy[] = {"\n", "0\n", "\x1b[2J\n"};
    std::string hra = hlavicka(1009, false);
    for (const std::string &v : vstupy) hra += riadok_vstupu(10, v);
    const auto w = naraz(hra);
    Platforma s;
    EXPECT_EQ(sleduj_5(w, s).first, 0);
    EXPECT_EQ(s.ozveny, ozvena("\n") + ozvena("0\n") + ozvena("\x1b[2J\n"));
    EXPECT_NE(s.ozveny.find("^[[2J"), std::string::npos); // no escape reaches the terminal
}
