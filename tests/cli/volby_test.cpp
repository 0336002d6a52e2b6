// SPDX-License-Identifier: MIT
// The command line of the built program: options, bad usage, the table
// shown alone, a seed in place of the clock, descriptors left non-blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "tests/spolocne/hrac.h"
#include "tests/spolocne/proces.h"
#include "topten/zaznam.h"

namespace fs = std::filesystem;

namespace {

// gettext's variables as a Slovak locale sets them, and as none does.
const std::vector<std::string> SLOVENSKY = {"LANG=sk_SK.UTF-8",
                                            "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="},
                               ANGLICKY = {"LANG=C", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="};

// The messages in English, unless `prostredie` says otherwise.
Skoncenie prikaz(const Adresar &dir, std::vector<std::string> argv, const std::string &vstup = "",
                 std::vector<std::string> prostredie = ANGLICKY) {
    // Runs the built program in the folder `dir` with `vstup` as its whole input, and returns its
    // status and both outputs. Callers pass the options alone, since the program's path is put in
    // front here.
    Spustenie s;
    argv.insert(argv.begin(), PROGRAM);
    s.argv = argv;
    s.adresar = dir.cesta;
    s.prostredie = std::move(prostredie);
    return spusti(s, vstup);
}

// Every file of the folder with its bytes and mode.
std::map<std::string, std::string> stav(const Adresar &dir) {
    // A snapshot to compare before and after a run: file name to mode and bytes. An entry that
    // appears, goes, or changes its type, permissions or content makes two snapshots differ. Times
    // are left out, so a rewrite with the same bytes does not show.
    std::map<std::string, std::string> m;
    for (auto &e : fs::directory_iterator(dir.cesta)) {
        struct stat st;
        // `lstat` describes a symbolic link itself and not its target, so a link put in place of a
        // file shows as a change of mode.
        lstat(e.path().c_str(), &st);
        // The bytes are read for regular files only; a folder or a link is told by its mode alone,
        // with nothing after the colon.
        m[e.path().filename()] =
            std::to_string(st.st_mode) + ":" + (S_ISREG(st.st_mode) ? obsah(e.path()) : "");
    }
    return m;
}

// One command line and what must come of it. `argv` leaves out the program's name. Each row
// expects text on just one of the two streams, and `zaciatok` is compared with the start of that
// one.
struct Volba {
    std::vector<std::string> argv;
    int status;
    bool von, chyby;      // which stream has text
    std::string zaciatok; // what the text begins with
};

} // namespace

// Status 2 marks a command line refused before anything is done, status 1 a file that could not be
// used, as with `--resume nikde.vandrola`. A long option may be shortened while it stays
// unambiguous: `--ver=1` is taken as `--version` and refused for its argument, while `--s` fits
// five options and is refused with their list. Seeds are tried on both sides of the bound:
// 4294967295 plays, 4294967296 does not.
TEST(Volby, EachOptionAndEachKindOfBadUsage) {
    const Volba riadky[] = {
        {{"--help"}, 0, true, false, "Použitie: vandrola [VOĽBA]...\n"},
        {{"-h"}, 0, true, false, "Použitie: vandrola [VOĽBA]...\n"},
        {{"--version"}, 0, true, false, "vandrola " VANDROLA_VERZIA "\nLicencia MIT"},
        {{"-V"}, 0, true, false, "vandrola " VANDROLA_VERZIA "\nLicencia MIT"},
        {{"--bogus"},
         2,
         false,
         true,
         "vandrola: neznáma voľba '--bogus'\nSkús 'vandrola --help'.\n"},
        {{"-x"}, 2, false, true, "vandrola: neznáma voľba '-x'\n"},
        {{"--s"},
         2,
         false,
         true,
         "vandrola: voľba '--s' je nejednoznačná: --scores, --seed, --speed, --server, --submit\n"},
        {{"--resume", "z", "--seed", "1"},
         2,
         false,
         true,
         "vandrola: voľba --resume hrá ďalej hru zo svojej nahrávky: bez --record a --seed\n"},
        {{"--resume", "nikde.vandrola"}, 1, false, true, "vandrola: nikde.vandrola: No such file"},
        // --watch lists the server's games, or follows the one named last.
        {{"--watch"}, 2, false, true, "vandrola: voľba --watch chce aj --server URL\n"},
        {{"--server", "http://x", "--watch", "0"},
         2,
         false,
         true,
         "vandrola: voľba --watch chce číslo hry, nie '0'\n"},
        {{"--server", "http://x", "--watch", "1", "2"},
         2,
         false,
         true,
         "vandrola: nečakaný argument '1'\n"},
        {{"--server", "http://x", "--watch", "--seed", "1"},
         2,
         false,
         true,
         "vandrola: voľba --watch sleduje hru, len s voľbou --server\n"},
        {{"--help=1"}, 2, false, true, "vandrola: voľba '--help' nechce argument\n"},
        // The game's language: a new game's, never a recorded or followed one's.
        {{"--language", "sk", "--seed", "1"}, 0, true, false, FF + UVOD + "\n"},
        {{"--language", "xx"},
         2,
         false,
         true,
         "vandrola: voľba --language chce jazyk hry (sk, en), nie 'xx'\n"},
        {{"--language", "en", "--replay", "z"},
         2,
         false,
         true,
         "vandrola: voľba --language je jazyk novej hry: hra z nahrávky či zo servera má svoj\n"},
        {{"--ver=1"}, 2, false, true, "vandrola: voľba '--version' nechce argument\n"},
        {{"--seed", "65535"}, 0, true, false, FF + UVOD + "\n"}, // the last clock seed
        {{"--seed", "4294967295"}, 0, true, false, FF + UVOD + "\n"},
        {{"--file"}, 2, false, true, "vandrola: voľba '--file' chce argument\n"},
        {{"-f"}, 2, false, true, "vandrola: voľba '-f' chce argument\n"},
        {{"--seed"}, 2, false, true, "vandrola: voľba '--seed' chce argument\n"},
        {{"--seed", "4294967296"}, 2, false, true, "vandrola: voľba --seed chce celé číslo"},
        {{"--seed=-1"}, 2, false, true, "vandrola: voľba --seed chce celé číslo"},
        {{"--seed", "12a"}, 2, false, true, "vandrola: voľba --seed chce celé číslo"},
        {{"--seed", ""}, 2, false, true, "vandrola: voľba --seed chce celé číslo"},
        {{"--help", "navyse"}, 2, false, true, "vandrola: nečakaný argument 'navyse'\n"},
        // A server's address, and the server's game alone.
        {{"--server", "ftp://x"}, 2, false, true, "vandrola: voľba --server chce adresu"},
        {{"--submit", "f"}, 2, false, true, "vandrola: voľba --submit chce aj --server URL\n"},
        {{"--server", "http://x", "--submit", "f", "--seed", "1"},
         2,
         false,
         true,
         "vandrola: voľba --submit odovzdá odloženú hru, len s voľbou --server\n"},
        {{"-r", ""}, 2, false, true, "vandrola: voľba '-r' chce meno súboru\n"},
        {{"--record="}, 2, false, true, "vandrola: voľba '--record' chce meno súboru\n"},
        {{"--server", "http://x", "--submit", ""},
         2,
         false,
         true,
         "vandrola: voľba '--submit' chce meno súboru\n"},
        {{"--server", "http://"}, 2, false, true, "vandrola: voľba --server chce adresu"},
        {{"--server", "http://a b"}, 2, false, true, "vandrola: voľba --server chce adresu"},
        {{"--server", "http://a\r\nHost: b"}, 2, false, true, "vandrola: voľba --server chce"},
        {{"--server", "http://a", "--seed", "1"},
         2,
         false,
         true,
         "vandrola: voľba --server berie hru zo servera: bez --seed\n"},
        {{"--server", "http://a", "-s"}, 2, false, true, "vandrola: voľba --server hrá hru"},
        {{"--server", "http://a", "--replay", "x"}, 2, false, true, "vandrola: voľba --server hrá"},
        {{"hraj"}, 2, false, true, "vandrola: nečakaný argument 'hraj'\n"},
        {{"--export-key"}, 2, false, true, "vandrola: voľba --export-key chce aj --server URL\n"},
        {{"--server", "http://x", "--import-key", "--seed", "1"},
         2,
         false,
         true,
         "vandrola: voľba --import-key narába s kľúčom, len s voľbou --server (a --force)\n"},
        {{"--server", "http://x", "--export-key", "--force"},
         2,
         false,
         true,
         "vandrola: voľba --export-key narába s kľúčom, len s voľbou --server\n"},
        {{"--server", "http://x", "--export-key", "--import-key"},
         2,
         false,
         true,
         "vandrola: voľba --export-key a --import-key: len jedna z nich\n"},
        {{"--force"}, 2, false, true, "vandrola: voľba --force patrí k --import-key\n"},
        {{"--daily"},
         2,
         false,
         true,
         "vandrola: voľba --daily hrá dennú cestu, len s voľbou --server (a --record)\n"},
        {{"--server", "http://x", "--daily", "--seed", "1"},
         2,
         false,
         true,
         "vandrola: voľba --daily hrá dennú cestu"},
        {{"-f", "/nikde/desat.txt"},
         1,
         false,
         true,
         "vandrola: /nikde: No such file or directory\n"},
    };
    for (const Volba &r : riadky) {
        // A new folder for each row, so that the check for an empty folder at the end speaks of
        // this command line alone.
        Adresar dir;
        // The input is empty, so a row with a valid seed prints the form feed and the intro, meets
        // the end of its input and ends with status 0. The messages are asked for in Slovak, as
        // the expected texts are.
        Skoncenie k = prikaz(dir, r.argv, "", SLOVENSKY);
        SCOPED_TRACE(r.argv[0]);
        EXPECT_TRUE(k.skoncil);
        EXPECT_EQ(k.status, r.status);
        EXPECT_EQ(!k.von.empty(), r.von) << k.von;
        EXPECT_EQ(!k.chyby.empty(), r.chyby) << k.chyby;
        // Only the beginning is compared, so a row may stop before the hint that follows, or
        // before a part it has no need to pin. Both streams are printed on failure, as the text
        // may have come out on the wrong one.
        EXPECT_TRUE((r.von ? k.von : k.chyby).starts_with(r.zaciatok)) << k.von << k.chyby;
        if (r.chyby) {
            EXPECT_TRUE(k.chyby.ends_with("\n"));
        }
        // This holds for the rows with a valid seed as well: a game whose input ends at the intro
        // leaves no table behind.
        EXPECT_TRUE(stav(dir).empty()); // no game started, no table made
    }
}

// The texts are compared whole, so a new option or a reworded line has to be changed here too. The
// default table's path and the version come from the build's macros and are not spelled out.
TEST(Volby, TheWholeHelpAndVersion) {
    Adresar dir;
    EXPECT_EQ(prikaz(dir, {"--help"}, "", SLOVENSKY).von,
              "Použitie: vandrola [VOĽBA]...\n"
              "Za 80 dní okolo sveta autobusom, vlakom a po svojich: textová hra.\n"
              "\n"
              "  -f, --file SÚBOR  tabuľka desiatich najrýchlejších v SÚBORE\n"
              "                    namiesto predvolenej (" VANDROLA_TABULKA ")\n"
              "  -s, --scores      ukáže tabuľku a skončí, nič nehrá ani nemení\n"
              "      --seed N      hrá hru semienka N (0 až 4294967295; 0 až 65535\n"
              "                    sú hry hodín): rovnaké N a odpovede, rovnaká hra\n"
              "      --language JAZYK\n"
              "                    hrá hru v JAZYKU: sk (slovensky, predvolený) alebo en\n"
              "  -r, --record SÚBOR\n"
              "                    nahrá hru do SÚBORU: semienko, odpovede, tabuľku\n"
              "      --replay SÚBOR\n"
              "                    prehrá nahrávku zo SÚBORU a nič nezapíše\n"
              "      --speed X     prehráva X-krát rýchlejšie (0: hneď)\n"
              "      --cast SÚBOR  prehrávku zapíše aj ako asciicast do SÚBORU\n"
              "      --server URL  hrá o svetovú tabuľku servera URL (http://…):\n"
              "                    hru dá server, na konci ju overí a zaradí\n"
              "      --submit SÚBOR\n"
              "                    s --server URL odovzdá hru, ktorú svet nevzal\n"
              "                    a ktorá ostala odložená v SÚBORE\n"
              "      --resume SÚBOR\n"
              "                    hrá ďalej nedohranú hru nahranú do SÚBORU\n"
              "                    (hneď ukáže, kde skončila, a pripisuje do neho)\n"
              "      --watch [ČÍSLO]\n"
              "                    s --server URL ukáže hry, ktoré sa práve hrajú,\n"
              "                    alebo sleduje hru s týmto ČÍSLOM až do konca;\n"
              "                    --watch tv sleduje najsledovanejšiu, potom ďalšiu\n"
              "      --daily       s --server URL hrá dnešnú cestu, rovnakú pre všetkých,\n"
              "                    o dennú tabuľku: raz za deň\n"
              "      --export-key  s --server URL vypíše kľúč hráča pre ten server\n"
              "                    ako riadok, ktorý sa dá prepísať rukou\n"
              "      --import-key  s --server URL prečíta taký riadok zo vstupu\n"
              "                    a kľúč si nechá (iný nahradí len s --force)\n"
              "  -h, --help        ukáže túto pomoc a skončí\n"
              "  -V, --version     ukáže verziu a skončí\n"
              "\n"
              "Návratová hodnota: 0 v poriadku, 1 chyba súboru, vstupu, výstupu alebo\n"
              "servera, 2 zlé použitie.\n");
    EXPECT_EQ(prikaz(dir, {"--version"}, "", SLOVENSKY).von,
              "vandrola " VANDROLA_VERZIA "\n"
              "Licencia MIT: pozri súbor LICENSE.\n");
}

// The messages for the person follow gettext's variables: English where
// nothing asks otherwise or the locale is C (whatever LANGUAGE says then),
// Slovak where the locale or LANGUAGE's first known language is; the game
// itself is Slovak under all of them.
TEST(Volby, TheMessagesSpeakTheLanguageGettextsVariablesAskFor) {
    Adresar dir;
    // The same refusal in both languages. The rows below hold references to these two strings, so
    // they must be declared before the rows and live as long.
    const std::string sk = "vandrola: voľba --seed chce celé číslo od 0 do 4294967295, nie 'x'\n"
                           "Skús 'vandrola --help'.\n",
                      en = "vandrola: option --seed wants a whole number from 0 to 4294967295, "
                           "not 'x'\nTry 'vandrola --help'.\n";
    // Each row names all four variables, so nothing is left to the environment the tests run in.
    // `LC_ALL` outranks `LANG`: a Slovak `LANG` under `LC_ALL=C.UTF-8` gives English. In
    // `LANGUAGE=de:sk:en` the program has no German, so the next in the list, Slovak, is taken,
    // although `LANG` is English.
    const struct {
        std::vector<std::string> prostredie;
        const std::string &chyby;
    } pripady[] = {
        {{"LANG=", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="}, en},
        {{"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="}, en},
        {{"LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="}, en},
        {{"LANG=C", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=sk"}, en},
        {{"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES=sk_SK.UTF-8", "LANGUAGE="}, sk},
        {{"LANG=sk_SK.UTF-8", "LC_ALL=C.UTF-8", "LC_MESSAGES=", "LANGUAGE="}, en},
        {{"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=de:sk:en"}, sk},
        {{"LANG=sk_SK.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=en"}, en},
    };
    for (const auto &p : pripady) {
        std::string opis;
        // Joins the row's variables into one line, so that a failed check tells which setting it
        // was.
        for (const std::string &x : p.prostredie) opis += x + " ";
        const Skoncenie k = prikaz(dir, {"--seed", "x"}, "", p.prostredie);
        EXPECT_EQ(k.status, 2) << opis;
        EXPECT_EQ(k.chyby, p.chyby) << opis;
        // The game's own opening must stay the same under every setting. The first 40 bytes are
        // enough to tell, and as both sides are cut at the same byte, a cut inside a UTF-8 letter
        // does no harm.
        EXPECT_EQ(prikaz(dir, {"--seed", "1"}, "\n", p.prostredie).von.substr(0, 40),
                  (FF + UVOD).substr(0, 40))
            << opis;
    }
    const std::string pomoc = prikaz(dir, {"--help"}, "", {"LANG=C"}).von;
    EXPECT_TRUE(pomoc.starts_with("Usage: vandrola [OPTION]...\nAround the world in 80 days by "
                                  "bus, by train and on foot: a text game.\n"))
        << pomoc;
    EXPECT_NE(pomoc.find("      --language LANG\n                    plays the game in LANG: sk "
                         "(Slovak, the default) or en\n"),
              std::string::npos);
    EXPECT_EQ(prikaz(dir, {"--version"}, "", {"LANG=C"}).von,
              "vandrola " VANDROLA_VERZIA "\nMIT License: see the file LICENSE.\n");
}

// A run of the program with its standard input or output spoilt beforehand. `dieta` runs in the
// child process, so the descriptors it replaces or closes are the program's and the test keeps its
// own. `chyby` is the whole error output expected, not just its beginning.
struct Prud {
    std::vector<std::string> argv;
    const char *co;              // what standard input or output is
    std::function<void()> dieta; // makes it so in the child
    int status;
    std::string chyby;
};

// A mode whose only work is to print must fail with status 1 when its text is lost, and a game
// must fail when its input cannot be read at all. An input that simply ends is no error, and
// neither is a game's lost output, so the last row expects status 0 and silence.
TEST(Volby, LostOutputOfAModeThatOnlyPrintsAndBadInputAreTold) {
    // Writes to `/dev/full` fail with ENOSPC, which gives a full disk without filling one.
    const auto plny = [] {
        int f = open("/dev/full", O_WRONLY);
        dup2(f, 1);
    };
    // Gives back a function that opens `cesta` with the flags `druh` and puts it in place of
    // descriptor `fd`. A descriptor opened for the wrong direction is still open, but a read or a
    // write on it fails with EBADF, the same error as for a closed one.
    const auto do_ = [](const char *cesta, int druh, int fd) {
        // The values are captured by copy because the returned function runs later, in the child,
        // when the parameters of `do_` are gone.
        return [=] {
            int f = open(cesta, druh);
            dup2(f, fd);
        };
    };
    // The system's own wording is asked for and not written out, so the expected lines follow the
    // C library the tests run on.
    const std::string plno = std::strerror(ENOSPC), zly = std::strerror(EBADF);
    const Prud pripady[] = {
        {{"-s"}, "output on a full disk", plny, 1, "vandrola: standard output: " + plno + "\n"},
        {{"-V"}, "output on a full disk", plny, 1, "vandrola: standard output: " + plno + "\n"},
        {{"--help"},
         "output closed",
         [] { close(1); },
         1,
         "vandrola: standard output: " + zly + "\n"},
        {{"--help"},
         "output read-only",
         do_("/dev/null", O_RDONLY, 1),
         1,
         "vandrola: standard output: " + zly + "\n"},
        {{},
         "input a folder",
         do_("/", O_RDONLY, 0),
         1,
         "vandrola: standard input: " + std::string(std::strerror(EISDIR)) + "\n"},
        {{}, "input closed", [] { close(0); }, 1, "vandrola: standard input: " + zly + "\n"},
        {{},
         "input write-only",
         do_("/dev/null", O_WRONLY, 0),
         1,
         "vandrola: standard input: " + zly + "\n"},
        // A game plays on unseen, as documented; its input simply ends.
        {{},
         "game output on a full disk",
         [=] {
             // Both descriptors are changed in one child: output goes to the full device, and
             // input comes from `/dev/null`, which ends at the first read. The second call has two
             // pairs of brackets because `do_` only makes the function, and it still has to be
             // run.
             plny();
             do_("/dev/null", O_RDONLY, 0)();
         },
         0,
         ""},
    };
    for (const Prud &p : pripady) {
        SCOPED_TRACE(p.co);
        Adresar dir;
        Spustenie s;
        s.argv = {PROGRAM};
        s.argv.insert(s.argv.end(), p.argv.begin(), p.argv.end());
        s.adresar = dir.cesta;
        s.dieta = p.dieta;
        Skoncenie k = spusti(s, "");
        EXPECT_TRUE(k.skoncil);
        EXPECT_EQ(k.status, p.status);
        // Compared whole, so a second message about the same failure would be caught as well.
        EXPECT_EQ(k.chyby, p.chyby);
    }
}

TEST(Volby, ScoresShowTheTableAndTouchNothing) {
    // Starts from the table that no bytes at all decode to and fills its first place only. `obraz`
    // turns it back into the bytes of a file.
    Tabulka t = z_obrazu({});
    t.meno[0] = "Fero";
    t.dni[0] = 60;
    t.penazi[0] = 1234;
    // `priprav` puts the folder into the state to be tested before the program runs. For
    // "unreadable" it makes a folder under the table's name, which cannot be read as a table
    // whatever rights the tests run with; a file with its permissions taken away would still open
    // for root.
    struct Pripad {
        const char *nazov;
        std::function<void(const Adresar &)> priprav;
        int status;
        std::string von;
    } pripady[] = {
        {"missing", [](const Adresar &) {}, 0, "    nobody  za 999"},
        {"normal", [&](const Adresar &d) { zapis_subor(d.subor(), obraz(t)); }, 0,
         "            1.       Fero  za  60 dní a ostalo mu  1234 peňazí...\n\n"},
        {"unreadable", [](const Adresar &d) { fs::create_directory(d.subor()); }, 1, NENAJDENY},
    };
    for (const Pripad &p : pripady) {
        SCOPED_TRACE(p.nazov);
        Adresar dir;
        p.priprav(dir);
        // Taken after the preparation and compared after each run. A missing table must therefore
        // still be missing once its default rows were shown, and an existing one must keep its
        // bytes and mode.
        auto pred = stav(dir);
        // Both spellings run in the same folder, so the second also shows that the first left
        // nothing behind that changes the answer.
        for (const char *volba : {"-s", "--scores"}) {
            Skoncenie k = prikaz(dir, {volba});
            EXPECT_EQ(k.status, p.status);
            EXPECT_NE(k.von.find(p.von), std::string::npos) << k.von;
            if (p.status == 0) {
                EXPECT_TRUE(k.von.starts_with(HLAVICKA)); // no form feed off a terminal
                EXPECT_EQ(k.chyby, "");
            } else {
                // On failure the standard output holds the game's own notice and nothing more,
                // with no table of default rows that could be taken for the real one. The reason
                // goes to the error output, and the status is 1.
                EXPECT_EQ(k.von, NENAJDENY);
                EXPECT_EQ(k.chyby, "vandrola: " VANDROLA_TABULKA ": not a regular file\n");
            }
            EXPECT_EQ(stav(dir), pred);
        }
    }
    // Another table, named on the command line.
    Adresar dir;
    // This table lies beside the default place, where no file exists, so Fero can only have come
    // from the file named by `--file`.
    zapis_subor(dir.cesta + "/moja", obraz(t));
    Skoncenie k = prikaz(dir, {"--scores", "--file", dir.cesta + "/moja"});
    EXPECT_NE(k.von.find("Fero"), std::string::npos);
}

TEST(Volby, TheSameSeedAndAnswersReplayTheSameGame) {
    // The scripted player's game, played in the test's own process from the same old table. It
    // gives the answers to feed the program, the output to expect and the table as it stands after
    // the game.
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir;
    zapis_subor(dir.subor(), stara_tabulka());
    Skoncenie a = prikaz(dir, {"--seed", std::to_string(SEED)}, z.vstup);
    EXPECT_EQ(a.von, z.von);
    EXPECT_EQ(obsah(dir.subor()), z.tabulka);
    // The first run has saved its result, so the old table is put back. Otherwise the second game
    // would start from another table, and its output could differ for that reason alone.
    zapis_subor(dir.subor(), stara_tabulka());
    Skoncenie b = prikaz(dir, {"--seed=" + std::to_string(SEED)}, z.vstup);
    EXPECT_EQ(b.von, a.von);
    // The clock second that gives the seed gives the same game.
    zapis_subor(dir.subor(), stara_tabulka());
    Spustenie s;
    s.argv = {PROGRAM};
    s.adresar = dir.cesta;
    // The game takes the low 16 bits of the clock's seconds as its seed, so whole multiples of
    // 65536 fall away: with seed 1009 the clock stands at 1009 + 458752 = 459761, which gives 1009
    // again.
    s.cas = SEED + 7 * 65536;
    EXPECT_EQ(spusti(s, z.vstup).von, a.von);
}

TEST(Volby, AFileNamedOnTheCommandLineIsTheTable) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir;
    const std::string moja = dir.cesta + "/moja.tab";
    zapis_subor(moja, stara_tabulka());
    Skoncenie k = prikaz(dir, {"-f", moja, "--seed", std::to_string(SEED)}, z.vstup);
    EXPECT_EQ(k.status, 0);
    EXPECT_EQ(obsah(moja), z.tabulka);
    // The result went to the named file alone; the default table was not made along with it.
    EXPECT_FALSE(fs::exists(dir.subor()));
}

// A descriptor shared with another program may arrive with O_NONBLOCK set. Reads then fail with
// EAGAIN while no input has come, and writes fail or stop short when the pipe is full. The game
// must take the first for neither an end nor an error and write the rest after the second, so that
// output and table equal those of an ordinary run.
TEST(Volby, DescriptorsLeftNonBlockingLoseNothing) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir;
    zapis_subor(dir.subor(), stara_tabulka());
    Spustenie s;
    s.argv = {PROGRAM, "--seed", std::to_string(SEED)};
    s.adresar = dir.cesta;
    s.dieta = [] {
        // The flag is added to those already set, since F_SETFL replaces the whole set of status
        // flags.
        for (int fd : {0, 1}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        // Asks for a pipe of 4096 bytes, so that a slow reader soon leaves it full and the program
        // meets writes that cannot be finished at once.
        fcntl(1, F_SETPIPE_SZ, 4096);
    };
    Proces p(s);
    // Nothing to read yet: the game must wait for it, not end.
    ASSERT_TRUE(p.cakaj("'Ctrl-Pause'"));
    // The prompt can be seen before the program has begun to read. These 50 ms give it time to try
    // the empty input; with the answers sent straight away, the wait might not be tested at all.
    usleep(50000);
    p.pis(z.vstup);
    p.pomaly = true; // the reader lags behind, the pipe fills
    Skoncenie k = p.dokonci(30);
    EXPECT_EQ(k.status, 0);
    // Equality of the whole output catches both a piece lost at a full pipe and a piece written
    // twice after a short write.
    EXPECT_EQ(k.von, z.von);
    EXPECT_EQ(obsah(dir.subor()), z.tabulka);
}
