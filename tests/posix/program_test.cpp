// SPDX-License-Identifier: MIT
// The built program itself, with its real console, run as a player runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "posix/tabulka.h"
#include "tests/spolocne/hrac.h"
#include "tests/spolocne/proces.h"
#include "topten/zaznam.h"

namespace {

struct Beh {
    std::string von;
    bool skoncil = false; // exited by itself, status 0, within the limit
    double sekundy = 0;
};

// Runs the game in `adresar` with the file `vstup` as its standard input.
// With `seed`, the game plays that seed.
Beh spusti(const std::string &vstup, const std::string &adresar,
           std::optional<long long> seed = std::nullopt, double limit = 10.0) {
    int von[2];
    if (pipe(von) != 0) return {};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int dnu = open(vstup.c_str(), O_RDONLY);
        if (dnu < 0 || chdir(adresar.c_str()) != 0) _exit(127);
        dup2(dnu, 0);
        dup2(von[1], 1);
        close(dnu);
        close(von[0]);
        close(von[1]);
        if (seed) {
            std::string n = std::to_string(*seed);
            execl(VANDROLA_BIN, "vandrola", "--seed", n.c_str(), static_cast<char *>(nullptr));
        }
        execl(VANDROLA_BIN, "vandrola", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(von[1]);
    Beh b;
    char buf[65536];
    for (;;) {
        double uplynulo =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int zvysok = static_cast<int>((limit - uplynulo) * 1000);
        pollfd p{von[0], POLLIN, 0};
        if (zvysok <= 0 || poll(&p, 1, zvysok) <= 0) break;
        ssize_t n = read(von[0], buf, sizeof buf);
        if (n <= 0) {
            b.skoncil = true;
            break;
        }
        b.von.append(buf, static_cast<size_t>(n));
    }
    close(von[0]);
    if (!b.skoncil) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    b.sekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    b.skoncil = b.skoncil && WIFEXITED(status) && WEXITSTATUS(status) == 0 && b.sekundy <= limit;
    return b;
}

// What the game writes to a pseudo-terminal, with TERM set to `term` (or
// unset), until the intro's last line.
std::string na_terminale(const char *term, const std::string &adresar) {
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return "no pseudo-terminal";
    const std::string meno = ptsname(m);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int s = open(meno.c_str(), O_RDWR);
        if (s < 0 || chdir(adresar.c_str()) != 0) _exit(127);
        dup2(s, 0);
        dup2(s, 1);
        close(s);
        if (term)
            setenv("TERM", term, 1);
        else
            unsetenv("TERM");
        execl(VANDROLA_BIN, "vandrola", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string von;
    auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buf[4096];
    while (von.find("Ctrl-Pause'") == std::string::npos) {
        auto zvysok = std::chrono::duration_cast<std::chrono::milliseconds>(
                          koniec - std::chrono::steady_clock::now())
                          .count();
        pollfd p{m, POLLIN, 0};
        if (zvysok <= 0 || poll(&p, 1, static_cast<int>(zvysok)) <= 0) break;
        ssize_t n = read(m, buf, sizeof buf);
        if (n <= 0) break;
        von.append(buf, static_cast<size_t>(n));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(m);
    return von;
}

} // namespace

// On a terminal the screen is cleared with escape codes, unless the terminal
// says it is dumb; a pipe gets a form feed whatever TERM says.
// The network's code is mapped only by a game that plays for a server,
// once it does: an offline game, waiting for its player, maps none of it.
TEST(Program, OnlyAGameForAServerMapsTheNetworksCode) {
    int port = 0;
    const int s = pocuvaj(port);
    ASSERT_GE(s, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    Spustenie offline, svetova;
    offline.argv = {PROGRAM, "--seed", "1009"};
    svetova.argv = {PROGRAM, "--server", url};
    Adresar domov; // the player's key is kept there, not in the build tree
    svetova.adresar = domov.cesta;
    {
        Proces p(offline);
        ASSERT_TRUE(p.cakaj("'Ctrl-Pause'"));
        EXPECT_EQ(siet_v_pamati(p.pid), std::vector<std::string>{});
    }
    Proces p(svetova);
    pollfd f{s, POLLIN, 0};
    ASSERT_EQ(poll(&f, 1, 10000), 1) << "the game never asked the server";
    const auto siet = siet_v_pamati(p.pid);
    for (const char *k : {"vandrola-svet", "libssl", "libcpp-httplib"})
        EXPECT_NE(std::find(siet.begin(), siet.end(), k), siet.end()) << k;
    close(s); // no answer: the game plays on offline, and says so at its end
    const Skoncenie e = p.dokonci();
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.chyby.starts_with("vandrola: " + url + ": ")) << e.chyby;
}

// A world client that can't be loaded is the world's failure: the game
// plays offline and says why at its end.
TEST(Program, AWorldClientThatCannotBeLoadedIsToldAndTheGamePlaysOffline) {
    Adresar dir;
    Spustenie s;
    s.argv = {BEZ_KLIENTA, "--server", "http://127.0.0.1:1"};
    s.adresar = dir.cesta;
    s.prostredie = {"LANG=C", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="}; // its message in English
    const Skoncenie k = spusti(s, "\n");
    EXPECT_EQ(k.status, 1);
    EXPECT_NE(k.von.find("Ctrl-Pause'"), std::string::npos) << k.von;
    EXPECT_TRUE(k.chyby.starts_with("vandrola: http://127.0.0.1:1: the world's client: "))
        << k.chyby;
    EXPECT_NE(k.chyby.find("/nikde/vandrola-svet.so"), std::string::npos) << k.chyby;
}

TEST(Program, ClearsATerminalAsItsTermAllows) {
    const std::string esc = "\x1b[H\x1b[2J";
    const struct {
        const char *term;
        std::string zmaz;
    } pripady[] = {{"dumb", FF}, {"xterm-256color", esc}, {"linux", esc}, {nullptr, esc}};
    Adresar dir;
    for (const auto &p : pripady) {
        std::string von = na_terminale(p.term, dir.cesta);
        EXPECT_TRUE(von.find("Ctrl-Pause'") != std::string::npos) << von;
        EXPECT_EQ(von.substr(0, p.zmaz.size()), p.zmaz) << "TERM=" << (p.term ? p.term : "(unset)");
        EXPECT_EQ(von.find(p.zmaz == FF ? esc : FF), std::string::npos);
    }
    const char *bol = std::getenv("TERM");
    const std::string stary = bol ? bol : "";
    setenv("TERM", "xterm", 1);
    Beh b = spusti("/dev/null", dir.cesta);
    EXPECT_EQ(b.von.substr(0, 1), FF);
    if (bol)
        setenv("TERM", stary.c_str(), 1);
    else
        unsetenv("TERM");
}

TEST(Program, InputClosedAfterTheIntrosEnter) {
    Adresar dir;
    zapis_subor(dir.cesta + "/vstup", "\n");
    Beh b = spusti(dir.cesta + "/vstup", dir.cesta);
    EXPECT_TRUE(b.skoncil);
    EXPECT_EQ(b.von, FF + UVOD + FF +
                         "Pred cestou by si si mal nejaké peniaze z banky vytiahnuť.\nMáš tam "
                         "20000 peňazí. Koľko si vezmeš? > \n");
}

TEST(Program, NoInputAtAll) {
    Adresar dir;
    Beh b = spusti("/dev/null", dir.cesta);
    EXPECT_TRUE(b.skoncil);
    EXPECT_EQ(b.von, FF + UVOD + "\n");
}

TEST(Program, AtMostOneWritePerWait) {
    Zaznamenana z = zaznamenaj(stara_tabulka());
    EXPECT_EQ(z.dni, 71);
    EXPECT_GT(z.zapisy, 300);
    EXPECT_LE(z.zapisy, z.citania);
}

TEST(Program, InputClosedAtEveryPointLeavesTheTableWhole) {
    const std::string stara = stara_tabulka();
    const Zaznamenana z = zaznamenaj(stara);
    ASSERT_NE(z.tabulka, stara);
    // Every point, in memory: the game and its table store as they are.
    for (size_t k = 0; k <= z.vstup.size(); ++k) {
        Adresar dir;
        zapis_subor(dir.subor(), stara);
        Hra h;
        Subor subor;
        subor.cesta = dir.subor();
        h.sklad = suborovy(subor);
        const std::string von = zahraj(h, z.vstup.substr(0, k), SEED);
        const std::string po = obsah(dir.subor());
        EXPECT_TRUE(po == stara || po == z.tabulka) << "input closed after " << k << " bytes";
        EXPECT_TRUE(z.von.starts_with(von.substr(0, von.size() - 1))) << k;
        if (::testing::Test::HasFailure()) return;
    }
    // As processes, with the real console: every 16th point, and every
    // point of the end screens and the name, eight at a time.
    const size_t koniec = z.vstup.rfind("\n", z.vstup.rfind("Automat\n") - 1);
    std::vector<size_t> body;
    for (size_t k = 0; k <= z.vstup.size(); ++k)
        if (k % 16 == 0 || k >= koniec) body.push_back(k);
    for (size_t i = 0; i < body.size(); i += 8) {
        std::vector<std::unique_ptr<Adresar>> dirs;
        std::vector<std::unique_ptr<Proces>> hry;
        for (size_t j = i; j < std::min(body.size(), i + 8); ++j) {
            dirs.push_back(std::make_unique<Adresar>());
            zapis_subor(dirs.back()->subor(), stara);
            Spustenie s;
            s.argv = {PROGRAM, "--seed", std::to_string(SEED)};
            s.adresar = dirs.back()->cesta;
            hry.push_back(std::make_unique<Proces>(s));
            hry.back()->pis(z.vstup.substr(0, body[j]));
            hry.back()->zavri();
        }
        for (size_t j = 0; j < hry.size(); ++j) {
            const size_t k = body[i + j];
            Skoncenie c = hry[j]->dokonci(60);
            EXPECT_TRUE(c.skoncil && c.status == 0) << "input closed after " << k << " bytes";
            const std::string po = obsah(dirs[j]->subor());
            EXPECT_TRUE(po == stara || po == z.tabulka) << "input closed after " << k << " bytes";
            if (k == z.vstup.size()) {
                // The real program replays the game played in memory, byte for byte.
                EXPECT_EQ(c.von, z.von);
                EXPECT_EQ(po, z.tabulka);
            } else {
                EXPECT_TRUE(z.von.starts_with(c.von.substr(0, c.von.size() - 1))) << k;
                EXPECT_TRUE(c.von.ends_with("\n")) << k;
            }
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// The page in the browser is checked against these recordings of this
// program: they must stay what it plays, byte for byte.
TEST(Program, ThePagesRecordingsAreWhatItPlays) {
    const std::string web = WEB;
    Adresar dir;
    const auto hraj = [&](std::vector<std::string> argv, const std::string &vstup) {
        argv.insert(argv.begin(), PROGRAM);
        Spustenie s;
        s.argv = argv;
        s.adresar = dir.cesta;
        Skoncenie k = spusti(s, vstup);
        EXPECT_EQ(k.status, 0) << k.chyby;
        return k.von;
    };
    EXPECT_EQ(hraj({"--seed", "1009"}, obsah(web + "/cela-hra.vstup")),
              obsah(web + "/cela-hra.von"));
    EXPECT_EQ(obsah(dir.subor()), obsah(web + "/cela-hra.desat"));
    EXPECT_EQ(hraj({"--scores"}, ""), obsah(web + "/skore.von"));
    EXPECT_EQ(hraj({"--seed", "1009"}, obsah(web + "/ctrl-d.vstup")), obsah(web + "/ctrl-d.von"));
    EXPECT_EQ(hraj({"--seed", "1009", "--language", "en", "--file", "en.txt"},
                   obsah(web + "/cela-hra-en.vstup")),
              obsah(web + "/cela-hra-en.von"));
}
