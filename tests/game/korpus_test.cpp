// SPDX-License-Identifier: MIT
// The fuzzer's committed corpus, played in every build.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/spolocne/hrac.h"
#include "tests/spolocne/skuska.h"

TEST(Korpus, EveryInputPlaysToAValidTable) {
    size_t vstupov = 0;
    for (const auto &e : std::filesystem::directory_iterator(KORPUS)) {
        SCOPED_TRACE(e.path().string());
        skus(obsah(e.path().string()));
        ++vstupov;
    }
    EXPECT_GE(vstupov, 5u);
}
