// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "game/stav.h"

TEST(Nahoda, KnownSeedGivesKnownSequence) {
    Nahoda r;
    randomize(r, 12345);
    // random(32768) returns the raw 15-bit values.
    for (int v : {15301, 24996, 10921, 23577, 19316, 10386, 21959, 16484})
        EXPECT_EQ(random(r, 32768), v);
}

TEST(Nahoda, OnlyTheLowSixteenBitsOfTheClockSeed) {
    Nahoda a, b;
    randomize(a, 5);
    // 5 + 3 * 65536 is 196613, whose low sixteen bits are 5 again, so both generators must start
    // from the same state and agree on all hundred draws.
    randomize(b, 5 + 3 * 65536LL);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(random(a, 1000), random(b, 1000));
    // Bit 15 counts: 40000 is not 40000 - 32768.
    Nahoda c, d;
    randomize(c, 40000);
    randomize(d, 40000 - 32768);
    bool ina = false;
    for (int i = 0; i < 10; ++i) ina = ina || random(c, 32768) != random(d, 32768);
    EXPECT_TRUE(ina);
}

TEST(Nahoda, ScalingStaysWithinBounds) {
    Nahoda r;
    randomize(r, 0);
    EXPECT_EQ(random(r, 101), 0); // the first value of seed 0 is 0
    bool sto = false;
    for (int i = 0; i < 100000; ++i) {
        EXPECT_EQ(random(r, 1), 0);
        int v = random(r, 101);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100);
        sto = sto || v == 100;
    }
    EXPECT_TRUE(sto);
}

TEST(Nahoda, GivenDrawsAreCheckedAgainstTheirArgument) {
    Nahoda r;
    r.dane = true;
    // Each pair holds the argument a draw is asked with and the value it gives. random(r, 3) takes
    // {3, 2} and returns 2; with an argument of 5 the values run from 0 to 4, so {5, 7} ends in a
    // throw.
    r.poradie = {{3, 2}, {5, 7}};
    EXPECT_EQ(random(r, 3), 2);
    EXPECT_THROW(random(r, 5), std::logic_error); // 7 is out of range
    EXPECT_THROW(random(r, 5), std::logic_error); // none left
}
