// SPDX-License-Identifier: MIT
// The client's JSON reader: what the server answers, read as JSON reads,
// and what is not JSON (or nests without end) refused, never crashed on.
#include <gtest/gtest.h>

#include "svet/json.h"

namespace {

using Druh = Hodnota::Druh;

// Checks the JSON reader on texts held in memory, with no server involved. The first test parses
// one document that mixes the kinds of value and reads it back through retazec, cislo and pole,
// which give no value or a null pointer when a name is absent or of another kind. The second feeds
// broken texts to citaj_json and expects the kind zla for each, testing the nesting limit from
// both sides.
TEST(Json, ReadsWhatTheServerAnswers) {
    const Hodnota j =
        citaj_json(R"( {"listok":"ab\u00e9\ud83d\ude00\n\"","seed":4294967295,"plati_do":-5,)"
                   R"("hry":[{"id":1},{"id":2,"x":[true,false,null,1.5e3,{}]}],"id":7,"id":8} )");
    ASSERT_EQ(j.druh, Druh::objekt);
    EXPECT_EQ(retazec(j, "listok"), "ab\xc3\xa9\xf0\x9f\x98\x80\n\"");
    // The largest unsigned 32-bit number, which a signed 32-bit integer could not hold.
    EXPECT_EQ(cislo(j, "seed"), 4294967295);
    EXPECT_EQ(cislo(j, "plati_do"), -5);
    EXPECT_EQ(cislo(j, "id"), 8); // the last of a name, as the server's library reads it
    ASSERT_TRUE(pole(j, "hry"));
    ASSERT_EQ(pole(j, "hry")->size(), 2u);
    EXPECT_EQ(cislo((*pole(j, "hry"))[1], "id"), 2);
    const Hodnota &x = *(*pole(j, "hry"))[1]["x"];
    ASSERT_EQ(x.prvky.size(), 5u);
    EXPECT_EQ(x.prvky[0].druh, Druh::pravda);
    EXPECT_EQ(x.prvky[2].druh, Druh::nic);
    // 1.5e3 is worth 1500, so the way a number is written, not its value, decides whether it is
    // whole.
    EXPECT_EQ(x.prvky[3].druh, Druh::cislo);
    EXPECT_FALSE(x.prvky[3].cele); // not whole: no integer
    // Of another kind, or absent: none.
    EXPECT_EQ(cislo(j, "listok"), std::nullopt);
    EXPECT_EQ(retazec(j, "seed"), std::nullopt);
    EXPECT_EQ(pole(j, "nie"), nullptr);
    EXPECT_EQ(cislo(citaj_json("[1]"), "id"), std::nullopt);
    // Twenty nines exceed the 64-bit maximum of about 9.2e18; the result is no value, not a
    // wrapped or clamped one.
    EXPECT_EQ(cislo(citaj_json(R"({"n":99999999999999999999})"), "n"), std::nullopt);
    // The lowest 64-bit value has no positive counterpart, so reading the digits as a signed
    // number and negating afterwards would overflow.
    EXPECT_EQ(cislo(citaj_json(R"({"n":-9223372036854775808})"), "n"), INT64_MIN);
}

TEST(Json, RefusesWhatIsNotJson) {
    // The limit is 64 levels. The 65 brackets are properly closed further down, so depth alone is
    // the reason for that refusal.
    const std::string hlboko(65, '['), dost(64, '[');
    for (const std::string &t : std::vector<std::string>{"",
                                                         " ",
                                                         "{",
                                                         R"({"a":})",
                                                         R"({"a" 1})",
                                                         R"({"a":1,})",
                                                         "[1,]",
                                                         "[1 2]",
                                                         "01",
                                                         "-",
                                                         "1.",
                                                         "1e",
                                                         "+1",
                                                         "tru",
                                                         R"("a)",
                                                         "\"\x01\"",
                                                         R"("\x")",
                                                         R"("\u12")",
                                                         R"("\ud800")",
                                                         R"("\udc00")",
                                                         R"("\ud800\u0041")",
                                                         "{} x",
                                                         "nul",
                                                         hlboko + std::string(65, ']')}) {
        // The text is printed on failure, since one expectation serves the whole list.
        EXPECT_EQ(citaj_json(t).druh, Druh::zla) << t;
    }
    EXPECT_EQ(citaj_json(dost + std::string(64, ']')).druh, Druh::pole);
    // A hostile answer nested past any bound is refused, not recursed into.
    EXPECT_EQ(citaj_json(std::string(1 << 20, '[')).druh, Druh::zla);
}

} // namespace
