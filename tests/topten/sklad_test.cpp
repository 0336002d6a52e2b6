// SPDX-License-Identifier: MIT
// The stores in memory: what every store promises, and one that only shows.
#include <gtest/gtest.h>

#include "tests/spolocne/hrac.h"
#include "tests/spolocne/zmluva.h"

TEST(Sklad, InMemoryKeepsTheStoresPromises) {
    Pamat p;
    zmluva(p.sklad(), [&] { return p.obsah(); });
}

TEST(Sklad, ReadOnlyShowsItsBytesAndNeverSaves) {
    const std::string bajty = zaznam("Fero", 30, 500); // a short file's, as any file reads
    const Sklad s = len_na_citanie(bajty, "recording: read only");
    Nacitanie n = s.nacitaj(false);
    ASSERT_TRUE(n.ok);
    EXPECT_FALSE(n.novy);
    EXPECT_EQ(obraz(n.t), bajty + predvoleny().substr(15));
    Tabulka t;
    EXPECT_EQ(s.uprav(t,
                      [](Tabulka &f) {
                          f.meno[0] = "Jano";
                          return true;
                      }),
              "recording: read only");
    EXPECT_EQ(t.meno[0], "Jano"); // the change is shown, not kept
    EXPECT_EQ(s.nacitaj(true).t.meno[0], "Fero");
}
