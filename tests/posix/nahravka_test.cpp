// SPDX-License-Identifier: MIT
// Recordings with the built program: recorded while playing, replayed on a
// pipe and on a terminal, a killed game's recording, bad recordings, casts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "tests/spolocne/hrac.h"
#include "tests/spolocne/proces.h"

namespace fs = std::filesystem;

namespace {

Spustenie program(const Adresar &dir, std::vector<std::string> argv) {
    Spustenie s;
    argv.insert(argv.begin(), PROGRAM);
    s.argv = argv;
    s.adresar = dir.cesta;
    return s;
}

// A recorded game given the first half of `z`'s input (up to `pol`), all of
// it read and recorded, waiting for more.
std::unique_ptr<Proces> do_polovice(const Adresar &dir, const Zaznamenana &z, size_t &pol) {
    auto p = std::make_unique<Proces>(
        program(dir, {"--record", "z.vandrola", "--seed", std::to_string(SEED)}));
    pol = z.vstup.find('\n', z.vstup.size() / 2) + 1;
    p->pis(z.vstup.substr(0, pol));
    if (!p->cakaj(z.von.substr(0, z.von.size() / 3))) return nullptr;
    usleep(100000); // all it was given read and recorded
    return p;
}

// Every file of a folder with its bytes (a large one by its size).
std::map<std::string, std::string> subory(const std::string &dir) {
    std::map<std::string, std::string> m;
    for (auto &e : fs::directory_iterator(dir)) {
        std::string &f = m[e.path().filename()];
        if (!fs::is_regular_file(e.path()))
            f = "?";
        else if (fs::file_size(e.path()) > 65536)
            f = std::to_string(fs::file_size(e.path()));
        else
            f = obsah(e.path());
    }
    return m;
}

} // namespace

TEST(Nahravanie, AReplayOnAPipeGivesTheGamesBytesAndTouchesNoFile) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    // With --seed, and with the clock (whose seed the recording heads).
    for (bool hodiny : {false, true}) {
        SCOPED_TRACE(hodiny ? "the clock" : "--seed");
        Adresar hra, kopia;
        zapis_subor(hra.subor(), stara_tabulka());
        Spustenie s = program(hra, {"--record", "z.vandrola"});
        if (hodiny)
            s.cas = SEED + 7 * 65536;
        else
            s.argv.insert(s.argv.end(), {"--seed", std::to_string(SEED)});
        Skoncenie k = spusti(s, z.vstup);
        ASSERT_EQ(k.status, 0) << k.chyby;
        EXPECT_EQ(k.von, z.von); // recording changes nothing the game shows
        const std::string nahravka = obsah(hra.cesta + "/z.vandrola");
        EXPECT_TRUE(
            nahravka.starts_with("vandrola-nahravka 1\nseed 1009\nterminal 0\npravidla 1\n"));

        // Elsewhere, with no table at all: the recorded one is shown.
        zapis_subor(kopia.cesta + "/z.vandrola", nahravka);
        const auto pred = subory(kopia.cesta);
        Skoncenie r = spusti(program(kopia, {"--replay", "z.vandrola", "--speed", "0"}), "");
        EXPECT_EQ(r.status, 0) << r.chyby;
        EXPECT_EQ(r.chyby, "");
        EXPECT_EQ(r.von, z.von); // no echo off a terminal: the game's own bytes
        EXPECT_EQ(subory(kopia.cesta), pred);
    }
}

// An English game as the program plays it: the same bytes as in memory,
// its recording headed by its language, and replayed in it whatever the
// player's locale says.
TEST(Nahravanie, AnEnglishGameIsRecordedAndReplayedInEnglish) {
    const Jazyk &en = *jazyk("en");
    const Nahrata n = nahraj_hru(SEED, "Automat", en);
    Hra h;
    h.k.jazyk = &en;
    Terminal t{n.vstup};
    pripoj(h.k, t);
    Pamat tabulka;
    h.sklad = tabulka.sklad();
    h.semienko = SEED;
    hraj(h);
    ASSERT_TRUE(t.von.find("So you did it in 71 days. ") != std::string::npos) << t.von;
    Adresar hra, kopia;
    Skoncenie k = spusti(program(hra, {"--record", "z.vandrola", "--seed", std::to_string(SEED),
                                       "--language", "en"}),
                         n.vstup);
    ASSERT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(k.von, t.von);
    const std::string nahravka = obsah(hra.cesta + "/z.vandrola");
    EXPECT_TRUE(
        nahravka.starts_with("vandrola-nahravka 1\nseed 1009\nterminal 0\npravidla 1\njazyk en\n"));
    // On a terminal, answered a line a read as typed: the same journey.
    Adresar pty;
    bool poslane = false;
    const Skoncenie p = na_terminale(program(pty, {"--record", "t.vandrola", "--seed",
                                                   std::to_string(SEED), "--language", "en"}),
                                     30, [&](const std::string &) {
                                         return poslane ? std::string() : (poslane = true, n.vstup);
                                     });
    EXPECT_TRUE(p.skoncil);
    EXPECT_EQ(p.status, 0) << p.chyby;
    for (const char *text : {"Do you want to find an ATM ?(Y/N) > ", "So you did it in 71 days. ",
                             "THE TEN FASTEST TRAVELLERS", "Automat  in  71 days, money left:"})
        EXPECT_NE(p.von.find(text), std::string::npos) << text;
    EXPECT_TRUE(
        obsah(pty.cesta + "/t.vandrola")
            .starts_with("vandrola-nahravka 1\nseed 1009\nterminal 1\npravidla 1\njazyk en\n"));
    zapis_subor(kopia.cesta + "/z.vandrola", nahravka);
    for (const char *lokalita : {"sk_SK.UTF-8", "C"}) {
        Spustenie s = program(kopia, {"--replay", "z.vandrola", "--speed", "0"});
        for (const char *m : {"LANG=", "LC_ALL=", "LANGUAGE="})
            s.prostredie.push_back(std::string(m) + lokalita);
        Skoncenie r = spusti(s, "");
        EXPECT_EQ(r.status, 0) << r.chyby;
        EXPECT_EQ(r.von, t.von) << lokalita;
    }
}

TEST(Nahravanie, AKilledGameLeavesARecordingThatReplaysItsCompleteLines) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir;
    zapis_subor(dir.subor(), stara_tabulka());
    size_t pol = 0;
    const auto p = do_polovice(dir, z, pol);
    ASSERT_TRUE(p);
    kill(p->pid, SIGKILL); // then it dies
    Skoncenie k = p->dokonci();
    EXPECT_EQ(k.signal, SIGKILL);
    std::string nahravka = obsah(dir.cesta + "/z.vandrola");
    nahravka += "v 99999 30"; // and a line cut short, as by a kill in its write
    zapis_subor(dir.cesta + "/z.vandrola", nahravka);
    Skoncenie r = spusti(program(dir, {"--replay", "z.vandrola", "--speed", "0"}), "");
    EXPECT_EQ(r.status, 0) << r.chyby;
    EXPECT_EQ(r.von, k.von + "\n"); // then the input ends, as closed input does
}

// A game killed or hung up is played on from its recording: the game so
// far at once, then the keyboard, the file added to; it ends as the same
// game played straight through, and its recording then replays as that
// game. A finished journey is not resumed.
TEST(Nahravanie, AGameKilledOrHungUpIsResumedAndEndsAsPlayedStraightThrough) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    for (const int sig : {SIGKILL, SIGHUP}) {
        SCOPED_TRACE(sig);
        Adresar dir;
        zapis_subor(dir.subor(), stara_tabulka());
        size_t pol = 0;
        const auto p = do_polovice(dir, z, pol);
        ASSERT_TRUE(p);
        kill(p->pid, sig);
        p->dokonci();
        if (sig == SIGKILL) { // and a line cut short, as by a kill in its write
            zapis_subor(dir.cesta + "/z.vandrola", obsah(dir.cesta + "/z.vandrola") + "v 9 30");
        }
        const Skoncenie r = spusti(program(dir, {"--resume", "z.vandrola"}), z.vstup.substr(pol));
        EXPECT_EQ(r.status, 0) << r.chyby;
        EXPECT_EQ(r.von, z.von);
        EXPECT_EQ(obsah(dir.subor()), z.tabulka);
        const Skoncenie znova =
            spusti(program(dir, {"--replay", "z.vandrola", "--speed", "0"}), "");
        EXPECT_EQ(znova.von, z.von) << znova.chyby;
        const std::string nahravka = obsah(dir.cesta + "/z.vandrola");
        const Skoncenie dohrana = spusti(program(dir, {"--resume", "z.vandrola"}), "");
        EXPECT_EQ(dohrana.status, 1);
        EXPECT_EQ(dohrana.chyby, "vandrola: z.vandrola: the journey in it has ended\n");
        EXPECT_EQ(obsah(dir.cesta + "/z.vandrola"), nahravka);
    }
}

TEST(Nahravanie, BadRecordingsAreToldAndNothingIsWritten) {
    Adresar dir;
    const std::string d = dir.cesta;
    zapis_subor(d + "/prazdna", "");
    zapis_subor(d + "/nahodna", std::string("\x7f"
                                            "ELF\x02\x01\x01\0\0\0",
                                            10));
    zapis_subor(d + "/verzia", "vandrola-nahravka 7\nseed 1\nterminal 0\n");
    zapis_subor(d + "/hlavicka", "vandrola-nahravka 1\nse");
    fs::create_directory(d + "/adresar");
    ASSERT_EQ(mkfifo((d + "/rura").c_str(), 0600), 0);
    // A gigabyte, sparse: refused by its size, never read.
    ASSERT_EQ(truncate((zapis_subor(d + "/velka", ""), d + "/velka").c_str(), 1LL << 30), 0);
    const struct {
        std::vector<std::string> argv;
        int status;
        std::string chyby;
    } pripady[] = {
        {{"--replay", "chyba"}, 1, "vandrola: chyba: No such file or directory\n"},
        {{"--replay", "adresar"}, 1, "vandrola: adresar: Is a directory\n"},
        {{"--replay", "rura"}, 1, "vandrola: rura: not a regular file\n"},
        {{"--replay", "velka"},
         1,
         "vandrola: velka: too large for a recording (1073741824 bytes, at most 16777216)\n"},
        {{"--replay", "prazdna"}, 1, "vandrola: prazdna: empty, not a recording\n"},
        {{"--replay", "nahodna"}, 1, "vandrola: nahodna: not a recording of this game\n"},
        {{"--replay", "verzia"},
         1,
         "vandrola: verzia: line 1: version 7, this program reads version 1\n"},
        {{"--replay", "hlavicka"}, 1, "vandrola: hlavicka: line 2: the header is cut short\n"},
        {{"--cast", "c.cast"}, 2, "vandrola: option --cast belongs to --replay\n"},
        {{"--speed", "2"}, 2, "vandrola: option --speed belongs to --replay\n"},
        {{"--replay", "verzia", "--speed", "rychlo"}, 2, "vandrola: option --speed wants a number"},
        {{"--replay", "verzia", "--record", "x"}, 2, "vandrola: option --replay takes the game"},
        {{"--replay", "verzia", "--seed", "1"}, 2, "vandrola: option --replay takes the game"},
        {{"--replay", "verzia", "--scores"}, 2, "vandrola: option --replay goes with no other"},
        {{"--record", "x", "--scores"}, 2, "vandrola: option --record records a game"},
    };
    const auto pred = subory(d);
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.argv[0] + " " + p.argv[1]);
        std::vector<std::string> argv = p.argv;
        if (p.status == 1) argv.insert(argv.end(), {"--cast", "c.cast"});
        Spustenie s = program(dir, argv);
        s.prostredie = {"LANG=C", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="};
        Skoncenie k = spusti(s, "");
        EXPECT_TRUE(k.skoncil);
        EXPECT_EQ(k.status, p.status);
        EXPECT_EQ(k.von, "");
        EXPECT_TRUE(k.chyby.starts_with(p.chyby)) << k.chyby;
        EXPECT_EQ(subory(d), pred); // no cast, no table
    }
}

TEST(Nahravanie, OnATerminalTheAnswersAreEchoedAndTheCastIsWhatItShowed) {
    // A game typed a line at a time, each read a line of its own.
    Adresar dir;
    zapis_subor(dir.cesta + "/z.vandrola", obsah(NAHRAVKY "/cela-hra-v1.vandrola"));
    Skoncenie t =
        na_terminale(program(dir, {"--replay", "z.vandrola", "--speed", "0", "--cast", "z.cast"}));
    ASSERT_TRUE(t.skoncil);
    ASSERT_EQ(t.status, 0) << t.chyby;
    // A terminal turns each line end into CR LF; the answers are there.
    EXPECT_NE(t.von.find("Koľko si vezmeš? > " + std::to_string(20000) + "\r\n"),
              std::string::npos);
    EXPECT_NE(t.von.find("meno: Ľudo\r\n"), std::string::npos);
    const std::string cast = obsah(dir.cesta + "/z.cast");
    EXPECT_TRUE(cast.starts_with("{\"version\": 2, \"width\": 80, \"height\": 25,")) << cast;
    // Made with the replay's own output on a pipe, the cast is a terminal's
    // view all the same: its screens cleared by the terminal's codes.
    Skoncenie r =
        spusti(program(dir, {"--replay", "z.vandrola", "--speed", "0", "--cast", "r.cast"}), "");
    ASSERT_EQ(r.status, 0) << r.chyby;
    EXPECT_NE(r.von.find('\f'), std::string::npos);
    EXPECT_TRUE(obsah(dir.cesta + "/r.cast") == cast) << "a cast made off a terminal differs";

    if (std::system("command -v asciinema >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "asciinema is not installed: the cast is not played";
    // It plays to a terminal of its own, as a player watches a cast.
    Spustenie cat;
    cat.argv = {"asciinema", "cat", dir.cesta + "/z.cast"};
    cat.prostredie = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "HOME=" + dir.cesta}; // its config there
    Skoncenie c = na_terminale(cat, 30);
    EXPECT_EQ(c.status, 0) << c.chyby;
    EXPECT_TRUE(c.von == t.von) << "asciinema cat differs from the replay on a terminal";
}

TEST(Nahravanie, AnAuthorsControlSequencesNeverReachTheViewersTerminalOrTheCast) {
    // The intro's answer is a line the game throws away, so the game plays
    // on as recorded; the line holds what would retitle the window, fill the
    // clipboard, start a paste, make the terminal answer into the viewer's
    // input, a DCS string, C1 controls (in UTF-8 and raw) and DEL.
    const std::string zle = "\x1b]0;PWNED\x07\x1b]52;c;SGVsbG8=\x07\x1b[200~\x1b[6n\x1bPq\x1b\\"
                            "\xc2\x9b"
                            "2J\xc2\x9d\x9b\x7f\r\n";
    const std::string ozvena = "^[]0;PWNED^G^[]52;c;SGVsbG8=^G^[[200~^[[6n^[Pq^[\\?2J??^?^M";
    std::string hex;
    for (unsigned char c : zle) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    std::string r = obsah(NAHRAVKY "/cela-hra-v1.vandrola");
    r.replace(r.find("v 0 0a\n"), 7, "v 0 " + hex + "\n");
    Adresar dir;
    zapis_subor(dir.cesta + "/z.vandrola", r);
    Skoncenie t =
        na_terminale(program(dir, {"--replay", "z.vandrola", "--speed", "0", "--cast", "z.cast"}));
    ASSERT_TRUE(t.skoncil);
    ASSERT_EQ(t.status, 0) << t.chyby;
    EXPECT_NE(t.von.find(ozvena + "\r\n"), std::string::npos) << t.von.substr(0, 400);
    // What is left once the game's own screen clears are taken out: no
    // escape and no C1 control, in UTF-8 or raw.
    auto bez_zmazani = [](std::string s, const std::string &zmaz) {
        for (size_t i; (i = s.find(zmaz)) != std::string::npos;) s.erase(i, zmaz.size());
        return s;
    };
    const std::string von = bez_zmazani(t.von, "\x1b[H\x1b[2J");
    EXPECT_EQ(von.find('\x1b'), std::string::npos);
    EXPECT_EQ(von.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(von.find('\x9b'), std::string::npos);
    const std::string cast = bez_zmazani(obsah(dir.cesta + "/z.cast"), "\\u001b[H\\u001b[2J");
    EXPECT_EQ(cast.find("\\u001b"), std::string::npos);
    EXPECT_EQ(cast.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(cast.find("^[]0;PWNED^G"), std::string::npos);
}
