// SPDX-License-Identifier: MIT
// The fuzzer's committed corpus, played in every build.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/hrac.h"
#include "tests/skuska.h"

TEST(Korpus, EveryInputPlaysToAValidTable) {
    size_t vstupov = 0;
    for (const auto &e : std::filesystem::directory_iterator(KORPUS)) {
        Adresar dir;
        SCOPED_TRACE(e.path().string());
        skus(obsah(e.path().string()), dir.cesta);
        ++vstupov;
    }
    EXPECT_GE(vstupov, 5u);
}
