// SPDX-License-Identifier: MIT
// What every table store promises the game, played on one: a missing table
// loads as the default one and is created whole by the first save; a save
// puts the result into the table as it is then, and the next load sees it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/spolocne/texty.h"
#include "topten/sklad.h"

// `sklad` a store on no table yet; `obsah` the bytes it keeps, "<none>" for none.
inline void zmluva(const Sklad &sklad, const std::function<std::string()> &obsah) {
    EXPECT_EQ(sklad.over(), "");
    Nacitanie n = sklad.nacitaj(false);
    ASSERT_TRUE(n.ok) << n.chyba;
    EXPECT_TRUE(n.novy);
    EXPECT_EQ(obraz(n.t), predvoleny());
    EXPECT_EQ(obsah(), "<none>"); // not made by a load

    // Nothing changed, and yet a new table is made: the default one.
    Tabulka t;
    EXPECT_EQ(sklad.uprav(t, [](Tabulka &) { return false; }), "");
    EXPECT_EQ(obsah(), predvoleny());

    // Two saves: the second changes the table the first left.
    EXPECT_EQ(sklad.uprav(t,
                          [](Tabulka &f) {
                              f.meno[0] = "Prvy";
                              return true;
                          }),
              "");
    EXPECT_EQ(sklad.uprav(t,
                          [](Tabulka &f) {
                              EXPECT_EQ(f.meno[0], "Prvy");
                              f.meno[1] = "Druhy";
                              return true;
                          }),
              "");
    n = sklad.nacitaj(true);
    ASSERT_TRUE(n.ok);
    EXPECT_FALSE(n.novy);
    EXPECT_EQ(n.t.meno[0], "Prvy");
    EXPECT_EQ(n.t.meno[1], "Druhy");
    EXPECT_EQ(obsah(), obraz(t));
    EXPECT_EQ(obsah().size(), dlzka_suboru);

    // A save that changes nothing writes nothing.
    const std::string pred = obsah();
    EXPECT_EQ(sklad.uprav(t, [](Tabulka &) { return false; }), "");
    EXPECT_EQ(obsah(), pred);
}
