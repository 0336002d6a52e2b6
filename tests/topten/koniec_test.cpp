// SPDX-License-Identifier: MIT
// The end of a journey: the top-ten table's ranking, names and display, on a
// table in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/spolocne/hrac.h"
#include "topten/zaznam.h"

// A result, and whether it enters a table of ten default records of 999 days and no money.
struct Poradie {
    long penazi;
    int dni;
    bool vstupi;
};

TEST(Koniec, RankingAgainstADefaultTable) {
    // An equal result goes below the ten and so drops out. One more coin is enough on the same
    // days, and one day fewer is enough even with a debt of 5000.
    const Poradie pripady[] = {{0, 999, false}, {1, 999, true}, {-5000, 998, true}};
    for (const Poradie &p : pripady) {
        Pamat dir;
        Skoncene k = skonci(dir.sklad(), "X\n", p.dni, p.penazi);
        if (p.vstupi) {
            EXPECT_EQ(k.von, VYZVA + tabulka({{"         X", p.dni, p.penazi}}));
        } else {
            EXPECT_EQ(k.von, tabulka({}));
        }
        // Ten records of 15 bytes. The table is stored even when the result did not enter it.
        EXPECT_EQ(dir.obsah().size(), 150u);
    }
}

TEST(Koniec, FewerDaysAlwaysRankHigherAndEqualResultsStayBelow) {
    Pamat dir;
    // Three records take 45 bytes and seven default ones the other 105, which makes a full table
    // of 150.
    std::string stary = zaznam("Prvy", 79, -5000) + zaznam("Druhy", 80, 25000) +
                        zaznam("Treti", 80, 100) + predvoleny().substr(0, 105);
    *dir.bajty = stary;
    // Same days and same money as the third: it goes below it.
    Skoncene k = skonci(dir.sklad(), "Stvrty\n", 80, 100);
    EXPECT_EQ(k.von, VYZVA + tabulka({{"      Prvy", 79, -5000},
                                      {"     Druhy", 80, 25000},
                                      {"     Treti", 80, 100},
                                      {"    Stvrty", 80, 100}}));
    // More money on the same days passes; fewer days pass any money.
    k = skonci(dir.sklad(), "Piaty\n", 80, 101);
    // Piaty's 101 is less than Druhy's 25000 and more than the 100 of Treti and Stvrty, hence the
    // third place.
    EXPECT_NE(k.von.find("            3.      Piaty  za  80"), std::string::npos) << k.von;
    k = skonci(dir.sklad(), "Siesty\n", 78, -9999999);
    // The screen shows the sum as it was played, though the record keeps a smaller one.
    EXPECT_NE(k.von.find("            1.     Siesty  za  78 dní a ostalo mu -9999999"),
              std::string::npos)
        << k.von;
    Tabulka t = z_obrazu(dir.obsah());
    const char *mena[] = {"Siesty", "Prvy", "Druhy", "Piaty", "Treti", "Stvrty"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(t.meno[i], mena[i]);
    EXPECT_EQ(t.penazi[0], -najviac_penazi); // the file holds what 24 bits can
}

TEST(Koniec, BeatingOnlyTheTenthEntryReplacesIt) {
    Pamat dir;
    std::string plny;
    std::vector<Riadok> riadky;
    for (int i = 0; i < 10; ++i) {
        plny += zaznam("Rychly", 50 + i, 0);
        riadky.push_back({"    Rychly", 50 + i, 0});
    }
    *dir.bajty = plny;
    // The last entry has 59 days and no money, so one coin more on the same days is the narrowest
    // way in.
    riadky[9] = {"   Desiaty", 59, 1};
    EXPECT_EQ(skonci(dir.sklad(), "Desiaty\n", 59, 1).von, VYZVA + tabulka(riadky));
    // The first 135 bytes are the nine records above, which must stay as they were to the byte.
    EXPECT_EQ(dir.obsah(), plny.substr(0, 135) + zaznam("Desiaty", 59, 1));
}

TEST(Koniec, AShortFileGivesDefaultRecordsForTheRest) {
    // The three bytes after the first record are not a whole record, so they are dropped and a
    // default stands in their place.
    Pamat dir(zaznam("Fero", 30, 500) + "Zuz");
    Skoncene k = skonci(dir.sklad(), "Jano\n", 40, 0);
    EXPECT_EQ(k.von, VYZVA + tabulka({{"      Fero", 30, 500}, {"      Jano", 40, 0}}));
    EXPECT_EQ(dir.obsah(),
              zaznam("Fero", 30, 500) + zaznam("Jano", 40, 0) + predvoleny().substr(0, 120));
}

// One typed name followed through the file and back to the screen, with what is left of the input.
struct Meno {
    std::string vstup;
    std::string ulozene;   // code page 852
    std::string zobrazene; // 10 columns
    std::string nevycitane;
};

TEST(Koniec, NamesBetweenTheTerminalAndTheFile) {
    // Reading stops at the newline or after the eleventh character. In "0123456789AB" ten are
    // kept, the A is read and dropped, and "B" with the rest stays in the input. Characters are
    // counted, not bytes, so Ď is swallowed whole.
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
        Pamat dir;
        Skoncene k = skonci(dir.sklad(), m.vstup, 5, 5);
        EXPECT_EQ(k.von, VYZVA + tabulka({{m.zobrazene, 5, 5}})) << m.vstup;
        EXPECT_EQ(k.nevycitane, m.nevycitane) << m.vstup;
        // A name shorter than ten bytes is filled up with zeros in the file; one of ten has no
        // zero after it.
        EXPECT_EQ(dir.obsah().substr(0, 10), (m.ulozene + std::string(10, '\0')).substr(0, 10))
            << m.vstup;
        // Read back by the next game, the name shows the same.
        EXPECT_NE(skonci(dir.sklad(), "", 999, 0).von.find(m.zobrazene + "  za   5"),
                  std::string::npos);
    }
}

TEST(Koniec, ControlBytesFromAFileAreNotSentToTheTerminal) {
    Pamat dir(zaznam("\x1b]0;x\x07", 3, 3) + predvoleny().substr(0, 135));
    // A result of 999 days and no money does not enter, so no name is asked and the empty input is
    // enough.
    EXPECT_EQ(skonci(dir.sklad(), "", 999, 0).von, tabulka({{"    ?]0;x?", 3, 3}}));
}

TEST(Koniec, EndOfInputInTheNameSavesNothing) {
    Pamat dir(predvoleny());
    // A name cut off by the end of the input does not count as typed, so the stored table stays as
    // it was.
    EXPECT_EQ(skonci(dir.sklad(), "Jan", 10, 0).von, VYZVA + "<EOF>");
    EXPECT_EQ(dir.obsah(), predvoleny());
}

TEST(Koniec, RecordsBeyondSixteenBitsOfDaysRankAsTheLongestGame) {
    Pamat dir;
    std::string data = predvoleny().substr(0, 120);
    // Read as signed numbers these would be -32768 and -1 days and would lead the table. They must
    // count as 32767.
    for (const char *dni : {"\x80\x00", "\xFF\xFF"}) {
        std::string z = zaznam("Stary", 0, 7);
        // The length is given because the first pair holds a zero byte, at which a plain C string
        // would end.
        z.replace(10, 2, dni, 2);
        data += z;
    }
    *dir.bajty = data;
    // One day fewer than 32767 puts Novy above both old records, and the second of them falls off
    // the end.
    Skoncene k = skonci(dir.sklad(), "Novy\n", 32766, 0);
    std::vector<Riadok> r(8, {"    nobody", 999, 0});
    r.push_back({"      Novy", 32766, 0});
    r.push_back({"     Stary", 32767, 7});
    EXPECT_EQ(k.von, VYZVA + tabulka(r));
    // Longer games than the field holds are kept as the longest it holds.
    k = skonci(dir.sklad(), "", 40000, 1000000);
    // The result is ranked by its 40000 days. Cut to 32767 first, it would pass Stary on money and
    // a name would be asked.
    EXPECT_EQ(k.von, tabulka(r));
}

TEST(Koniec, AFailedSaveShowsTheNewTableAndWaitsForEnter) {
    const Sklad s = len_na_citanie(predvoleny(), "./desat.txt: Read-only file system");
    // The second newline answers the wait that follows the message about the failed save.
    Skoncene k = skonci(s, "Jano\n\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"      Jano", 10, 0}}));
    EXPECT_EQ(k.chyba, "./desat.txt: Read-only file system");
    // The rest of an over-long name answers the wait after the messages.
    k = skonci(s, "Jozef Mrkvicka\n", 10, 0);
    // The name takes ten characters and the "i" after them is dropped, so "cka" and the newline
    // are left to answer the wait.
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"Jozef Mrkv", 10, 0}}));
    EXPECT_EQ(k.nevycitane, "");
    // Input that ends at that wait still reports the failed save.
    k = skonci(s, "Jano\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + "<EOF>");
    EXPECT_EQ(k.chyba, "./desat.txt: Read-only file system");
}
