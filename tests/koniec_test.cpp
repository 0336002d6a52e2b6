// SPDX-License-Identifier: MIT
// The end of a journey: verdict and statistics, and the top-ten table on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/hrac.h"
#include "topten/zaznam.h"

namespace {

// These texts are compared byte for byte with the program's output, so a change of wording or line
// breaks there has to be made here too.
const std::string HLAVICKA = "                      DESAŤ NAJLEPŠĺCH CESTOVATEĽOV\n\n";
const std::string VYZVA = "Dostal si sa medzi desiatich najrýchlejších.\nMôžeš tu zanechať svoje "
                          "ctené meno: ";
const std::string NEDA_SA = "\nNie že by som ťa nemal v láske, ale nedá sa zapisovať do súboru "
                            "desat.txt...\nNehráš to z CD-čka?\n";
const std::string NENAJDENY = "\nNemôžem nájsť ani vytvoriť súbor desat.txt...\n";

// The name comes already padded on the left to ten characters. A printf width could not do that
// for the accented names, because it counts bytes and each accented letter takes two in UTF-8.
struct Riadok {
    std::string meno; // as shown, 10 columns
    int dni;
    long penazi;
};

// The table on screen: the given ranks first, nobody after them.
std::string tabulka(std::vector<Riadok> riadky) {
    while (riadky.size() < 10) riadky.push_back({"    nobody", 999, 0});
    // The unfilled ranks were padded with the default entry above, so a test lists just the rows
    // it cares about and still compares the whole screen.
    std::string von = FF + HLAVICKA;
    for (size_t i = 0; i < riadky.size(); ++i) {
        char r[200];
        // The widths are minimums: a sum of 100 is padded to five places, while a longer one such
        // as -9999999 is printed whole and pushes the rest of the line to the right.
        std::snprintf(r, sizeof r, "           %2d. %s  za %3d dní a ostalo mu %5ld peňazí...\n\n",
                      static_cast<int>(i + 1), riadky[i].meno.c_str(), riadky[i].dni,
                      riadky[i].penazi);
        von += r;
    }
    return von;
}

// Builds the bytes of one stored record by putting the result at rank 0 of a table and encoding
// that rank with the program's own zakoduj. A record takes 15 bytes: ten for the name, filled up
// with zeros, two for the days from offset 10, and three for the money.
std::string zaznam(const std::string &meno, int dni, long penazi) {
    Tabulka t;
    t.meno[0] = meno;
    t.dni[0] = static_cast<int16_t>(dni);
    t.penazi[0] = static_cast<int32_t>(penazi);
    Zaznam z = zakoduj(t, 0);
    return std::string(reinterpret_cast<const char *>(z.data()), z.size());
}

// The entry of an unused rank. A result must beat it to get in, so 999 days with no money only
// ties with it and stays out.
const std::string NIKTO = zaznam("nobody", 999, 0);

// Ten records of 15 bytes make 150. The tests cut this string at record borders: the first 135
// bytes are nine default records, 120 are eight and 105 are seven.
std::string predvoleny() {
    std::string s;
    for (int i = 0; i < 10; ++i) s += NIKTO;
    return s;
}

// What one run leaves behind: the text sent to the terminal, the input nobody read, and the reason
// for a failure with the file's path in front, empty when there is none.
struct Koniec {
    std::string von, nevycitane, chyba;
};

// Plays the end of a game against a scripted terminal. `d` is the number of days and `p` the
// money, in that order. The store comes from the caller, so a test can replace single system calls
// in it.
Koniec skonci(const Subor &s, const std::string &vstup, long long d, long long p) {
    Hra h;
    Terminal t{vstup};
    pripoj(h.k, t);
    std::string chyba;
    try {
        koniec(h.k, s, d, p, chyba);
    } catch (const KoniecVstupu &) {
        // The marker goes into the console's own output buffer, so it lands after whatever was
        // printed before the input ran out.
        h.k.von += "<EOF>";
    }
    // Must come before the result is built: t.von receives the buffered output here, and without
    // this the end of the text could be missing from it.
    vyprazdni(h.k);
    return {t.von, nevycitane(h, t), chyba};
}

// Sets just the path; the system calls stay as Subor sets them up, and tests override single ones
// on the returned copy.
Subor subor(const Adresar &dir) {
    Subor s;
    s.cesta = dir.subor();
    return s;
}

Koniec skonci(const Adresar &dir, const std::string &vstup, long long d, long long p) {
    return skonci(subor(dir), vstup, d, p);
}

// A store whose writes fail as on a full disk.
Subor plny(const Adresar &dir) {
    Subor s = subor(dir);
    s.sys.pwrite = [](int, const void *, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    s.sys.openat = [](int d, const char *p, int f, mode_t m) {
        // On Linux O_TMPFILE contains the O_DIRECTORY bit. Testing the whole constant with & would
        // also match a plain opening of the folder, so that bit is masked out and just the unnamed
        // files are refused.
        if (f & (O_TMPFILE & ~O_DIRECTORY)) {
            errno = ENOSPC;
            return -1;
        }
        return ::openat(d, p, f, m);
    };
    return s;
}

// Counts every entry of the folder whatever its name, so a leftover temporary file shows up as one
// too many.
size_t suborov(const Adresar &dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(dir.cesta)) ++n;
    return n;
}

} // namespace

TEST(Koniec, FirstGameCreatesTheFileAndEntersRankOne) {
    Adresar dir;
    Koniec k = skonci(dir, "Zuzka\n", 120, 3000);
    EXPECT_EQ(k.von, VYZVA + tabulka({{"     Zuzka", 120, 3000}}));
    // The new record pushes the others down one rank and the tenth default falls off, so nine
    // default records, 135 bytes, follow it.
    EXPECT_EQ(obsah(dir.subor()), zaznam("Zuzka", 120, 3000) + predvoleny().substr(0, 135));
    EXPECT_EQ(suborov(dir), 1u);
}

// The money stands before the days here, the reverse of the order in which skonci takes them.
struct Poradie {
    long penazi;
    int dni;
    bool vstupi;
};

TEST(Koniec, RankingAgainstADefaultTable) {
    // Against a table of 999 days and no money: an equal result stays out, one coin more gets in
    // on the same days, and one day less gets in even with a debt of 5000.
    const Poradie pripady[] = {{0, 999, false}, {1, 999, true}, {-5000, 998, true}};
    for (const Poradie &p : pripady) {
        Adresar dir;
        Koniec k = skonci(dir, "X\n", p.dni, p.penazi);
        if (p.vstupi) {
            EXPECT_EQ(k.von, VYZVA + tabulka({{"         X", p.dni, p.penazi}}));
        } else {
            EXPECT_EQ(k.von, tabulka({}));
        }
        // This holds for the result that stays out as well: the missing file is then created with
        // the default table.
        EXPECT_EQ(obsah(dir.subor()).size(), 150u);
    }
}

TEST(Koniec, FewerDaysAlwaysRankHigherAndEqualResultsStayBelow) {
    Adresar dir;
    std::string stary = zaznam("Prvy", 79, -5000) + zaznam("Druhy", 80, 25000) +
                        zaznam("Treti", 80, 100) + predvoleny().substr(0, 105);
    zapis_subor(dir.subor(), stary);
    // Same days and same money as the third: it goes below it.
    Koniec k = skonci(dir, "Stvrty\n", 80, 100);
    EXPECT_EQ(k.von, VYZVA + tabulka({{"      Prvy", 79, -5000},
                                      {"     Druhy", 80, 25000},
                                      {"     Treti", 80, 100},
                                      {"    Stvrty", 80, 100}}));
    // More money on the same days passes; fewer days pass any money.
    k = skonci(dir, "Piaty\n", 80, 101);
    // 101 passes the two entries with 80 days and 100, but not Druhy with 25000 on the same days,
    // which makes it third.
    EXPECT_NE(k.von.find("            3.      Piaty  za  80"), std::string::npos) << k.von;
    k = skonci(dir, "Siesty\n", 78, -9999999);
    // The full sum is on screen although it is too large for the three bytes in the file, so the
    // table shown comes from memory and not from reading the saved file back.
    EXPECT_NE(k.von.find("            1.     Siesty  za  78 dní a ostalo mu -9999999"),
              std::string::npos)
        << k.von;
    Tabulka t = z_obrazu(obsah(dir.subor()));
    const char *mena[] = {"Siesty", "Prvy", "Druhy", "Piaty", "Treti", "Stvrty"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(t.meno[i], mena[i]);
    EXPECT_EQ(t.penazi[0], -najviac_penazi); // the file holds what 24 bits can
}

TEST(Koniec, AResultThatDoesNotQualifyLeavesTheFileAlone) {
    Adresar dir;
    std::string plny;
    for (int i = 0; i < 10; ++i) plny += zaznam("Rychly", 50 + i, 0);
    plny += "navyse"; // read by its first 150 bytes
    zapis_subor(dir.subor(), plny);
    // The input is empty on purpose: if the game asked for a name, the output would end in the
    // prompt and <EOF>. 60 days lose to the tenth entry's 59, and 100000 in money does not make up
    // for that.
    Koniec k = skonci(dir, "", 60, 100000);
    std::vector<Riadok> riadky;
    for (int i = 0; i < 10; ++i) riadky.push_back({"    Rychly", 50 + i, 0});
    EXPECT_EQ(k.von, tabulka(riadky));
    EXPECT_EQ(obsah(dir.subor()), plny);
}

TEST(Koniec, BeatingOnlyTheTenthEntryReplacesIt) {
    Adresar dir;
    std::string plny;
    std::vector<Riadok> riadky;
    for (int i = 0; i < 10; ++i) {
        plny += zaznam("Rychly", 50 + i, 0);
        riadky.push_back({"    Rychly", 50 + i, 0});
    }
    zapis_subor(dir.subor(), plny);
    // Same 59 days as the tenth entry but 1 in money against 0, the smallest lead that gets in.
    // The nine records above it must stay byte for byte the same.
    riadky[9] = {"   Desiaty", 59, 1};
    EXPECT_EQ(skonci(dir, "Desiaty\n", 59, 1).von, VYZVA + tabulka(riadky));
    EXPECT_EQ(obsah(dir.subor()), plny.substr(0, 135) + zaznam("Desiaty", 59, 1));
}

TEST(Koniec, ALongFileIsReplacedByExactlyOneHundredFiftyBytes) {
    Adresar dir;
    // This file has 156 bytes. Overwriting the first 150 would leave the six extra ones behind, so
    // the comparison also proves that the old tail is cut off.
    zapis_subor(dir.subor(), predvoleny() + "navyse");
    skonci(dir, "Jano\n", 10, 0);
    EXPECT_EQ(obsah(dir.subor()), zaznam("Jano", 10, 0) + predvoleny().substr(0, 135));
}

TEST(Koniec, AShortFileGivesDefaultRecordsForTheRest) {
    Adresar dir;
    // 18 bytes: one whole record and three letters of a second. The fragment is not taken for a
    // name; the entries from the second on count as defaults, and the save then writes all ten.
    zapis_subor(dir.subor(), zaznam("Fero", 30, 500) + "Zuz");
    Koniec k = skonci(dir, "Jano\n", 40, 0);
    EXPECT_EQ(k.von, VYZVA + tabulka({{"      Fero", 30, 500}, {"      Jano", 40, 0}}));
    EXPECT_EQ(obsah(dir.subor()),
              zaznam("Fero", 30, 500) + zaznam("Jano", 40, 0) + predvoleny().substr(0, 120));
}

struct Meno {
    std::string vstup;
    std::string ulozene;   // code page 852
    std::string zobrazene; // 10 columns
    std::string nevycitane;
};

TEST(Koniec, NamesBetweenTheTerminalAndTheFile) {
    // Ten characters are kept, not ten bytes, and the next character is read and dropped whole.
    // From "0123456789AB" the A is gone and "B" stays unread; from "Ľudovít Štúr" the two-byte ú
    // is gone and "r" stays. In a name of exactly ten characters the line end is that eleventh
    // one. Each byte that is not valid UTF-8 becomes its own question mark, while the emoji, valid
    // but not in the code page, becomes a single one.
    const Meno mena[] = {
        {"\n", "", "          ", ""},
        {"Jano\n", "Jano", "      Jano", ""},
        {"Ľudovít Štúr\n", "\x95udov\xA1t \xE6t", "Ľudovít Št", "r\n"},
        {"0123456789\n", "0123456789", "0123456789", ""},
        {"0123456789AB\nďalší\n", "0123456789", "0123456789", "B\nďalší\n"},
        {"0123456789Ď\n", "0123456789", "0123456789", "\n"},
        {"Ja😀no\n", "Ja?no", "     Ja?no", ""},
        {"a\x1b[2J\n", "a?[2J", "     a?[2J", ""},
        {"z\xFF\xC3z\n", "z??z", "      z??z", ""},
        {"x\xC1\x81y\xC0\xAF\n", "x??y??", "    x??y??", ""}, // overlong, never 'A' or '/'

        {"áäčďéíĺľňó\n", "\xA0\x84\x9F\xD4\x82\xA1\x92\x96\xE5\xA2", "áäčďéíĺľňó", ""},
    };
    for (const Meno &m : mena) {
        Adresar dir;
        Koniec k = skonci(dir, m.vstup, 5, 5);
        EXPECT_EQ(k.von, VYZVA + tabulka({{m.zobrazene, 5, 5}})) << m.vstup;
        EXPECT_EQ(k.nevycitane, m.nevycitane) << m.vstup;
        // A shorter name is filled up with zero bytes, so an empty one is stored as ten zeros.
        EXPECT_EQ(obsah(dir.subor()).substr(0, 10),
                  (m.ulozene + std::string(10, '\0')).substr(0, 10))
            << m.vstup;
        // Read back by the next game, the name shows the same.
        EXPECT_NE(skonci(dir, "", 999, 0).von.find(m.zobrazene + "  za   5"), std::string::npos);
    }
}

TEST(Koniec, ControlBytesFromAFileAreNotSentToTheTerminal) {
    Adresar dir;
    // Typed names have such bytes replaced before saving, but a file can be filled by other means,
    // so the display has to replace them again. ESC and BEL each become a question mark, which
    // leaves six characters and four spaces in front.
    zapis_subor(dir.subor(), zaznam("\x1b]0;x\x07", 3, 3) + predvoleny().substr(0, 135));
    EXPECT_EQ(skonci(dir, "", 999, 0).von, tabulka({{"    ?]0;x?", 3, 3}}));
}

TEST(Koniec, SomethingOtherThanAFileIsLeftAlone) {
    Adresar dir;
    std::filesystem::create_directory(dir.subor());
    // Ten days would get in, yet neither the prompt nor a table appears: the player is not asked
    // for a name that has no place to go.
    EXPECT_EQ(skonci(dir, "Jano\n", 10, 0).von, NENAJDENY);
    EXPECT_TRUE(std::filesystem::is_directory(dir.subor()));
    EXPECT_EQ(suborov(dir), 1u);

    // A link to itself is left as it is, never replaced by a new table.
    Adresar slucka;
    // The target is relative to the link's own folder, so it names the link itself and opening it
    // fails with ELOOP.
    ASSERT_EQ(symlink("desat.txt", slucka.subor().c_str()), 0);
    Koniec k = skonci(slucka, "Jano\n", 10, 0);
    EXPECT_EQ(k.von, NENAJDENY);
    EXPECT_EQ(k.chyba, slucka.subor() + ": Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(slucka.subor()));

    // A table the player may not read is not theirs to replace either.
    Adresar cudzi;
    zapis_subor(cudzi.subor(), stara_tabulka());
    Subor s = subor(cudzi);
    // The refusal is played in openat because file permissions would not stop a test run as root.
    // It hits each opening, whatever the path or flags.
    s.sys.openat = [](int, const char *, int, mode_t) {
        errno = EACCES;
        return -1;
    };
    k = skonci(s, "Jano\n", 10, 0);
    EXPECT_EQ(k.von, NENAJDENY);
    EXPECT_EQ(k.chyba, cudzi.subor() + ": Permission denied");
    EXPECT_EQ(obsah(cudzi.subor()), stara_tabulka());

    // A pipe with nobody writing must not hang the game either.
    Adresar rura;
    // A plain open of a pipe for reading blocks until somebody opens it for writing, and nobody
    // does here. Getting past the next line at all is part of the test.
    ASSERT_EQ(mkfifo(rura.subor().c_str(), 0600), 0);
    EXPECT_EQ(skonci(rura, "Jano\n", 10, 0).von, NENAJDENY);
    EXPECT_TRUE(std::filesystem::is_fifo(rura.subor()));
    EXPECT_EQ(suborov(rura), 1u);
}

TEST(Koniec, AFailedSaveKeepsTheOldTableAndShowsTheNewOne) {
    Adresar dir;
    zapis_subor(dir.subor(), predvoleny());
    chmod(dir.subor().c_str(), 0640);
    // The first line end closes the name and the second answers the wait after the error message;
    // with just one, the run would end in <EOF>.
    Koniec k = skonci(plny(dir), "Jano\n\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"      Jano", 10, 0}}));
    EXPECT_EQ(k.chyba, dir.subor() + ": No space left on device");
    EXPECT_EQ(obsah(dir.subor()), predvoleny());
    EXPECT_EQ(suborov(dir), 1u); // no temporary file left behind
    struct stat st;
    ASSERT_EQ(stat(dir.subor().c_str(), &st), 0);
    // The mode was changed to 0640 above, so this notices a failed save that put a freshly created
    // file in place of the old one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The rest of an over-long name answers the wait after the messages.
    k = skonci(plny(dir), "Jozef Mrkvicka\n", 10, 0);
    // "Jozef Mrkv" is the name, the i after it is read and dropped, and "cka" with its line end is
    // taken by the wait. That is why nothing is left over and no second line end is needed in the
    // input.
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"Jozef Mrkv", 10, 0}}));
    EXPECT_EQ(k.nevycitane, "");
}

TEST(Koniec, ATableThatCannotBeCreatedIsReported) {
    Adresar dir;
    // With no file to begin with, the missing table is no error yet: the name is asked for first
    // and the failure appears when saving. The new table is still shown.
    Koniec k = skonci(plny(dir), "Jano\n\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"      Jano", 10, 0}}));
    EXPECT_EQ(k.chyba, dir.subor() + ": No space left on device");
    EXPECT_EQ(suborov(dir), 0u);
    // Nothing to enter: the default table can't be created either.
    k = skonci(plny(dir), "", 999, 0);
    EXPECT_EQ(k.von, NENAJDENY);
    EXPECT_EQ(suborov(dir), 0u);
}

TEST(Koniec, SavingKeepsTheFilesPermissions) {
    Adresar dir;
    zapis_subor(dir.subor(), predvoleny());
    // An odd mode that a newly created file would hardly get by itself, so a save that loses the
    // old permissions can't pass by chance.
    chmod(dir.subor().c_str(), 0604);
    skonci(dir, "Jano\n", 10, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.subor().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(obsah(dir.subor()).substr(0, 15), zaznam("Jano", 10, 0));
}

TEST(Koniec, EndOfInputInTheNameSavesNothing) {
    Adresar dir;
    zapis_subor(dir.subor(), predvoleny());
    // A name counts once its line end has arrived. "Jan" without one is dropped, though its
    // letters were read.
    EXPECT_EQ(skonci(dir, "Jan", 10, 0).von, VYZVA + "<EOF>");
    EXPECT_EQ(obsah(dir.subor()), predvoleny());
}

TEST(Koniec, EndOfInputInTheNameOfANewTableLeavesTheDefaultTable) {
    const std::string meno = "Ľudo";
    // The name has five bytes, as Ľ takes two, so the input breaks off after 0 to 4 bytes. After 1
    // byte it ends in the middle of a letter.
    for (size_t i = 0; i < meno.size(); ++i) {
        SCOPED_TRACE(i);
        Adresar dir;
        EXPECT_EQ(skonci(dir, meno.substr(0, i), 10, 0).von, VYZVA + "<EOF>");
        // A named entry in a new table takes a single pwrite, as a later test shows, so the
        // defaults are not on disk while the player types. They have to be written when the input
        // ends without a name.
        EXPECT_EQ(obsah(dir.subor()), predvoleny());
        EXPECT_EQ(suborov(dir), 1u);
    }
}

// A store that counts its flushes.
Subor pocitany(const Adresar &dir, std::shared_ptr<int> pocet) {
    // The counter is shared because the lambda keeps its own copy of the pointer; the test reads
    // the same number after the store is gone. The real fsync still runs.
    Subor s = subor(dir);
    s.sys.fsync = [pocet](int fd) {
        ++*pocet;
        return ::fsync(fd);
    };
    return s;
}

TEST(Koniec, OneDurableWriteAGameAndTwoForANewTable) {
    Adresar dir;
    auto pocet = std::make_shared<int>(0);
    skonci(pocitany(dir, pocet), "Jano\n", 10, 0);
    EXPECT_EQ(*pocet, 2); // the file, then its name in the folder
    *pocet = 0;
    skonci(pocitany(dir, pocet), "Fero\n", 11, 0);
    // The table exists and has exactly 150 bytes, so there is no new name to flush and no tail to
    // cut. A longer file takes a second flush, as the table of failures further down shows.
    EXPECT_EQ(*pocet, 1);
    *pocet = 0;
    skonci(pocitany(dir, pocet), "", 999, 0);
    EXPECT_EQ(*pocet, 0); // nothing entered, nothing written
}

TEST(Koniec, WithoutUnnamedFilesANewTableAppearsWholeOrNotAtAll) {
    auto bez = [](const Adresar &dir, bool plny_disk) {
        Subor s = subor(dir);
        s.sys.openat = [](int d, const char *p, int f, mode_t m) {
            if (f & (O_TMPFILE & ~O_DIRECTORY)) {
                // The answer of a file system that has no unnamed files. The store must then build
                // the new table some other way, without letting a half-written one be seen.
                errno = EOPNOTSUPP;
                return -1;
            }
            return ::openat(d, p, f, m);
        };
        if (plny_disk)
            s.sys.pwrite = [](int, const void *, size_t, off_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
        return s;
    };
    Adresar dir;
    Koniec k = skonci(bez(dir, true), "Jano\n\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"      Jano", 10, 0}}));
    EXPECT_EQ(k.chyba, dir.subor() + ": No space left on device");
    // The write failed, so no entry at all may remain: neither desat.txt nor whatever the store
    // was writing under another name.
    EXPECT_EQ(suborov(dir), 0u);
    k = skonci(bez(dir, false), "Jano\n", 10, 0);
    EXPECT_EQ(k.chyba, "");
    EXPECT_EQ(obsah(dir.subor()), zaznam("Jano", 10, 0) + predvoleny().substr(0, 135));
}

TEST(Koniec, AFailedSaveKeepsWhatAnotherGameSavedMeanwhile) {
    // The table was short when this game loaded it; another game saves a
    // whole one just before this game takes the lock, and this save fails.
    Adresar dir;
    const std::string kratka = zaznam("Fero", 30, 500);
    const std::string druha =
        zaznam("Fero", 30, 500) + zaznam("Druhy", 35, 0) + predvoleny().substr(0, 120);
    zapis_subor(dir.subor(), kratka);
    Subor s = subor(dir);
    auto zamkov = std::make_shared<int>(0);
    const std::string cesta = dir.subor();
    s.sys.flock = [=](int fd, int op) {
        // The other game's save is slipped in just before the first exclusive lock is taken. The
        // bit test also matches when LOCK_NB is set along with LOCK_EX, and the count is not
        // raised by other lock operations.
        if ((op & LOCK_EX) && ++*zamkov == 1) zapis_subor(cesta, druha);
        return ::flock(fd, op);
    };
    s.sys.pwrite = [](int, const void *, size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    Koniec k = skonci(s, "Jano\n\n", 40, 0);
    EXPECT_EQ(k.chyba, dir.subor() + ": " + std::strerror(EIO));
    EXPECT_EQ(obsah(dir.subor()), druha);
    // A write cut short is repaired to the length the file had under the lock.
    zapis_subor(dir.subor(), kratka);
    *zamkov = 0;
    auto zapisov = std::make_shared<int>(0);
    // Just the first write is cut, to 20 bytes: one whole record and five bytes of the next. Later
    // writes go through in full, so the store is able to put the old bytes back.
    s.sys.pwrite = [zapisov](int fd, const void *b, size_t n, off_t o) {
        return ::pwrite(fd, b, ++*zapisov == 1 ? 20 : n, o);
    };
    // With 20 days Jano goes to rank one, so the cut write really overwrites the start of the
    // table and there is something to repair.
    k = skonci(s, "Jano\n\n", 20, 0);
    EXPECT_EQ(k.chyba, dir.subor() + ": the table's write was cut short");
    EXPECT_EQ(obsah(dir.subor()), druha);
    // With no other game: the short table comes back as it was, short.
    zapis_subor(dir.subor(), kratka);
    *zamkov = 1;
    *zapisov = 0;
    // The lock count starts at 1 this time, so the first exclusive lock makes it 2 and the other
    // game stays away. The cut write makes the 15-byte file 20 bytes long, and the repair has to
    // shorten it again.
    k = skonci(s, "Jano\n\n", 20, 0);
    EXPECT_EQ(obsah(dir.subor()), kratka);
}

TEST(Koniec, ANewTableIsNamedOnlyOnceItIsDurable) {
    Adresar dir;
    Subor s = subor(dir);
    auto volania = std::make_shared<std::string>();
    // The unchanged system calls. Each lambda keeps its own copy and passes the work on to it, so
    // the log records the order while the save really happens.
    Volania r = systemove();
    s.sys.pwrite = [=](int fd, const void *b, size_t n, off_t o) {
        *volania += "pwrite ";
        return r.pwrite(fd, b, n, o);
    };
    s.sys.fsync = [=](int fd) {
        *volania += "fsync ";
        return r.fsync(fd);
    };
    s.sys.linkat = [=](int a, const char *b, int c, const char *d, int f) {
        *volania += "linkat ";
        return r.linkat(a, b, c, d, f);
    };
    skonci(s, "Jano\n", 10, 0);
    // linkat gives the file its name. Before the first fsync a crash could leave that name on a
    // table not yet written out, and without the second one the name itself could be lost.
    EXPECT_EQ(*volania, "pwrite fsync linkat fsync "); // the file, then its name
}

TEST(Koniec, RecordsBeyondSixteenBitsOfDaysRankAsTheLongestGame) {
    Adresar dir;
    std::string data = predvoleny().substr(0, 120);
    for (const char *dni : {"\x80\x00", "\xFF\xFF"}) {
        std::string z = zaznam("Stary", 0, 7);
        // The days lie at offset 10 with the high byte first, so these are 32768 and 65535, both
        // above the 32767 a signed 16-bit number holds. The length is passed because the zero byte
        // in the first one would end the string.
        z.replace(10, 2, dni, 2);
        data += z;
    }
    zapis_subor(dir.subor(), data);
    Koniec k = skonci(dir, "Novy\n", 32766, 0);
    // Novy's 32766 days come after the eight entries of 999 and before both old ones, which count
    // as 32767. It takes rank nine and the last of the two old records falls off.
    std::vector<Riadok> r(8, {"    nobody", 999, 0});
    r.push_back({"      Novy", 32766, 0});
    r.push_back({"     Stary", 32767, 7});
    EXPECT_EQ(k.von, VYZVA + tabulka(r));
    // Longer games than the field holds are kept as the longest it holds.
    k = skonci(dir, "", 40000, 1000000);
    // 40000 is ranked by its real length: taken as 32767 days, its 1000000 would pass Stary's 7
    // and the prompt would appear. No prompt is expected, and the table stays as it was.
    EXPECT_EQ(k.von, tabulka(r));
}

// A store whose call `volanie` fails with `cislo` from its `od`th time on,
// or, `kratky`, writes only 7 bytes that one time. `stalo` tells whether the
// store came to the failing call.
Subor pokazeny(const Adresar &dir, const std::string &volanie, int od, int cislo, bool kratky,
               std::shared_ptr<bool> stalo) {
    Subor s = subor(dir);
    // A short wait for the lock, since the EWOULDBLOCK cases run until the store gives up.
    s.cakanie = 0.05;
    auto pocet = std::make_shared<int>(0);
    auto teraz = [=](const char *v) {
        // Calls of other names are passed over before the count is raised, so `od` counts the
        // chosen call alone. From that time on the call keeps failing, which also hits any attempt
        // of the store to repair the file.
        if (v != volanie || kratky || ++*pocet < od) return false;
        *stalo = true;
        errno = cislo;
        return true;
    };
    Volania r = systemove();
    s.sys.fstat = [=](int fd, struct stat *st) { return teraz("fstat") ? -1 : r.fstat(fd, st); };
    s.sys.pread = [=](int fd, void *b, size_t m, off_t o) -> ssize_t {
        return teraz("pread") ? -1 : r.pread(fd, b, m, o);
    };
    s.sys.pwrite = [=](int fd, const void *b, size_t m, off_t o) -> ssize_t {
        if (teraz("pwrite")) return -1;
        // The cut write does its own counting, as teraz returns before counting when `kratky` is
        // set. It matches one time exactly, so the writes after it are whole and a repair can
        // work.
        if (!kratky || volanie != "pwrite" || ++*pocet != od) return r.pwrite(fd, b, m, o);
        *stalo = true;
        return r.pwrite(fd, b, std::min<size_t>(m, 7), o);
    };
    s.sys.ftruncate = [=](int fd, off_t m) { return teraz("ftruncate") ? -1 : r.ftruncate(fd, m); };
    s.sys.fsync = [=](int fd) { return teraz("fsync") ? -1 : r.fsync(fd); };
    // Letting go of a lock can't fail in a way that matters: closing does it too.
    s.sys.flock = [=](int fd, int op) {
        // Other lock operations fail as ordered, while a plain unlock goes to the real call and is
        // not counted.
        return op != LOCK_UN && teraz("flock") ? -1 : r.flock(fd, op);
    };
    s.sys.close = [=](int fd) {
        if (!teraz("close")) return r.close(fd);
        // The descriptor is really closed before the failure is reported; otherwise each such case
        // would leak one, and its lock would live on with it.
        r.close(fd);
        return -1;
    };
    return s;
}

struct Porucha {
    const char *volanie; // the call that fails
    int od;              // from its `od`th time on
    int cislo;           // with this errno
    bool kratky = false; // instead: writes 7 bytes that one time
    bool nova;           // the new table is on disk afterwards
    std::string chyba;   // the stderr reason after the path; empty: none
    std::string text;    // what the player reads about it; empty: nothing
};

TEST(Koniec, AFailureAtAnyCallOfTheStoreIsReportedByWhatIsDurableAndNeverTearsTheTable) {
    // Longer than a table, so that the save also truncates it.
    const std::string stara = zaznam("Fero", 30, 500) + predvoleny().substr(0, 135) + "navyse";
    std::string nova;
    {
        Adresar dir;
        zapis_subor(dir.subor(), stara);
        // A run without failures, in a folder of its own, gives the bytes a successful save must
        // leave. The cases below compare with these.
        skonci(dir, "Jano\n\n", 40, 0);
        nova = obsah(dir.subor());
        ASSERT_EQ(nova.size(), 150u);
    }
    const std::string zavriet = "Subor desat.txt sa nepodarilo zavriet.";
    const std::string io = std::strerror(EIO), zamok = "cannot lock the table: ";
    const std::string caka = "still locked by another game, gave up waiting";
    // Every call the store makes, failing at each of its times: the load's
    // calls first, then the save's.
    const Porucha poruchy[] = {
        {.volanie = "fstat", .od = 1, .cislo = EIO, .nova = false, .chyba = io, .text = NENAJDENY},
        {.volanie = "fstat", .od = 2, .cislo = EIO, .nova = false, .chyba = io, .text = NENAJDENY},
        {.volanie = "fstat", .od = 3, .cislo = EIO, .nova = false, .chyba = io, .text = NEDA_SA},
        {.volanie = "pread", .od = 1, .cislo = EIO, .nova = false, .chyba = io, .text = NENAJDENY},
        {.volanie = "pread", .od = 2, .cislo = EIO, .nova = false, .chyba = io, .text = NEDA_SA},
        {.volanie = "pwrite",
         .od = 1,
         .cislo = ENOSPC,
         .nova = false,
         .chyba = std::strerror(ENOSPC),
         .text = NEDA_SA},
        {.volanie = "pwrite",
         .od = 1,
         .cislo = 0,
         .kratky = true,
         .nova = false,
         .chyba = "the table's write was cut short",
         .text = NEDA_SA},
        {.volanie = "fsync", .od = 1, .cislo = EIO, .nova = false, .chyba = io, .text = NEDA_SA},
        // Once the table is durable, a failure to cut the old tail or to
        // close is no failure of the save: the table reads as the new one.
        {.volanie = "fsync", .od = 2, .cislo = EIO, .nova = true, .chyba = "", .text = ""},
        {.volanie = "ftruncate", .od = 1, .cislo = EIO, .nova = true, .chyba = "", .text = ""},
        {.volanie = "close", .od = 1, .cislo = EIO, .nova = true, .chyba = io, .text = zavriet},
        {.volanie = "close", .od = 2, .cislo = EIO, .nova = true, .chyba = "", .text = ""},
        // A table that can't be locked is shown; its save fails.
        {.volanie = "flock",
         .od = 1,
         .cislo = ENOLCK,
         .nova = false,
         .chyba = zamok + std::strerror(ENOLCK),
         .text = NEDA_SA},
        {.volanie = "flock",
         .od = 2,
         .cislo = ENOLCK,
         .nova = false,
         .chyba = zamok + std::strerror(ENOLCK),
         .text = NEDA_SA},
        {.volanie = "flock",
         .od = 1,
         .cislo = EWOULDBLOCK,
         .nova = false,
         .chyba = caka,
         .text = NEDA_SA},
        {.volanie = "flock",
         .od = 2,
         .cislo = EWOULDBLOCK,
         .nova = false,
         .chyba = caka,
         .text = NEDA_SA},
    };
    for (const char *volanie :
         {"fstat", "pread", "pwrite", "fsync", "ftruncate", "close", "flock"}) {
        // Cutting short has an effect on pwrite alone. For the other calls this round triggers
        // nothing and ends at the first `od`.
        for (int kratky = 0; kratky < 2; ++kratky) {
            for (int cislo : {EIO, ENOSPC, ENOLCK, EWOULDBLOCK, 0}) {
                for (int od = 1; od < 10; ++od) {
                    const Porucha *p = nullptr;
                    // Looks up the row for this exact combination; `p` stays null when there is
                    // none.
                    for (const Porucha &q : poruchy)
                        if (q.volanie == std::string(volanie) && q.od == od && q.cislo == cislo &&
                            q.kratky == (kratky != 0))
                            p = &q;
                    SCOPED_TRACE(std::string(volanie) + " #" + std::to_string(od) + " " +
                                 std::strerror(cislo) + (kratky ? " cut short" : ""));
                    Adresar dir;
                    zapis_subor(dir.subor(), stara);
                    auto stalo = std::make_shared<bool>(false);
                    Koniec k =
                        skonci(pokazeny(dir, volanie, od, cislo, kratky, stalo), "Jano\n\n", 40, 0);
                    if (!p) { // rows that name no case must not reach the call
                        // `ina` tells whether the same call and errno have a row for another `od`.
                        // If so, the rows claim to be complete, and reaching the call at this `od`
                        // means that one is missing. For combinations with no row at all, such as
                        // fstat with ENOSPC, nothing is checked.
                        bool ina = false;
                        for (const Porucha &q : poruchy)
                            ina |= q.volanie == std::string(volanie) && q.cislo == cislo &&
                                   q.kratky == (kratky != 0);
                        if (ina) {
                            EXPECT_FALSE(*stalo) << "a case the table leaves out";
                        }
                        // A count that was not reached now will not be reached with a higher `od`
                        // either, so the rest is skipped.
                        if (!*stalo) break;
                        continue;
                    }
                    ASSERT_TRUE(*stalo);
                    const std::string po = obsah(dir.subor());
                    // A new table is compared by its first 150 bytes, because the old tail may
                    // remain when ftruncate fails. An old one must match in full, its six extra
                    // bytes included.
                    if (p->nova)
                        EXPECT_EQ(po.substr(0, 150), nova);
                    else
                        EXPECT_EQ(po, stara);
                    EXPECT_EQ(k.chyba, p->chyba.empty() ? "" : dir.subor() + ": " + p->chyba);
                    // Each message must appear exactly when the row names it, so an empty `text`
                    // means that none of the three may be seen.
                    for (const std::string &t : {NENAJDENY, NEDA_SA, zavriet})
                        EXPECT_EQ(k.von.find(t) != std::string::npos, t == p->text) << k.von;
                }
            }
        }
    }
}

// ---- verdict and statistics ----

TEST(Zaver, VerdictForEveryRangeOfDays) {
    // Each row is a day count and the sentence that must follow it, and neighbours such as 99 and
    // 100 or 120 and 121 pin down where one text gives way to the next.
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
        // Fills every day with 12 hours of travel, so the hours agree with the day count; for 121
        // days that is 1452, well within 16 bits.
        h.s.cesta = static_cast<int16_t>(12 * dni);
        h.s.hotovost = -5000;
        h.s.banka = 1000;
        std::string von = faza(h, "\n", zaver);
        // Just the beginning is compared, up to the blank line after the money; the statistics
        // that follow have a test of their own.
        EXPECT_TRUE(von.starts_with(FF + "Takže si to spravil za " + std::to_string(dni) +
                                    " dní. " + verdikt + "\nMáš teraz -4000 peňazí.\n\n"))
            << von;
    }
}

TEST(Zaver, Statistics) {
    Hra h;
    h.s.den = 10;
    h.s.cesta = 60;
    h.s.praca = 30;
    h.s.popen = 20;
    h.s.oddych = 10;
    // Out of 40000 km the shares are 75.0%, 22.5% and 3.4%, together 100.9%. They are printed as
    // they come and not scaled back to 100.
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
