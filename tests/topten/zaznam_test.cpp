// SPDX-License-Identifier: MIT
// The top-ten file's records and the code page of its names.
#include <gtest/gtest.h>

#include "topten/zaznam.h"

namespace {

// Copies by length, so zero bytes are kept. The range must lie within the record's 15 bytes.
std::string bajty(const Zaznam &z, size_t od, size_t kolko) {
    return std::string(reinterpret_cast<const char *>(z.data()) + od, kolko);
}

} // namespace

TEST(Zaznam, MoneyIsTwentyFourBitSignAndMagnitude) {
    // The top bit is the sign and the rest the amount, highest byte first: 70000 is 01 11 70, and
    // with the sign 81 11 70. Sums past 8388607 either way are stored as that limit.
    const std::pair<int32_t, const char *> sumy[] = {
        {40000, "\x00\x9C\x40"},    {-70000, "\x81\x11\x70"},  {65536, "\x01\x00\x00"},
        {0, "\x00\x00\x00"},        {-1, "\x80\x00\x01"},      {8388607, "\x7F\xFF\xFF"},
        {-8388607, "\xFF\xFF\xFF"}, {9000000, "\x7F\xFF\xFF"}, {-2147483647, "\xFF\xFF\xFF"},
    };
    for (auto [suma, ocakavane] : sumy) {
        Tabulka t;
        t.meno[0] = "x";
        t.dni[0] = 999;
        t.penazi[0] = suma;
        Zaznam z = zakoduj(t, 0);
        EXPECT_EQ(bajty(z, 10, 2), "\x03\xE7");
        // The length is needed because several of the expected values begin with or contain a zero
        // byte.
        EXPECT_EQ(bajty(z, 12, 3), std::string(ocakavane, 3)) << suma;
        EXPECT_EQ(t.penazi[0], suma); // the table itself is left as it was
        Tabulka spat;
        // Row 3 is used on purpose: the row read into need not be the one the record was written
        // from.
        dekoduj(z.data(), spat, 3);
        EXPECT_EQ(spat.penazi[3], std::clamp<int64_t>(suma, -najviac_penazi, najviac_penazi));
        EXPECT_EQ(spat.dni[3], 999);
    }
}

TEST(Zaznam, NamesAndDays) {
    Tabulka t;
    // Ten characters fill the name's field, so no zero ends it and reading must stop at the tenth
    // byte.
    t.meno[0] = "0123456789";
    t.dni[0] = 32767;
    t.meno[1] = "Jano";
    t.dni[1] = -5; // never written below 0
    Zaznam plne = zakoduj(t, 0), kratke = zakoduj(t, 1);
    EXPECT_EQ(bajty(plne, 0, 12), "0123456789\x7F\xFF");
    EXPECT_EQ(bajty(kratke, 0, 12), std::string("Jano\0\0\0\0\0\0\0\0", 12));
    Tabulka spat;
    dekoduj(plne.data(), spat, 0);
    dekoduj(kratke.data(), spat, 1);
    EXPECT_EQ(spat.meno[0], "0123456789");
    EXPECT_EQ(spat.dni[0], 32767);
    EXPECT_EQ(spat.meno[1], "Jano");
    EXPECT_EQ(spat.dni[1], 0);
    // Bytes after a terminator mean nothing.
    Zaznam smeti = kratke;
    // "Jano" ends with the zero at byte 4, so a letter at byte 6 must not show up in the name.
    smeti[6] = 'Z';
    dekoduj(smeti.data(), spat, 2);
    EXPECT_EQ(spat.meno[2], "Jano");
}

TEST(Zaznam, DaysBeyondSixteenBitsAreTheLongestGameNeverANegativeOne) {
    Tabulka t;
    t.dni[0] = 40000;
    // The limit is applied to the bytes written, not to the table, which still says 40000
    // afterwards.
    EXPECT_EQ(bajty(zakoduj(t, 0), 10, 2), "\x7F\xFF");
    EXPECT_EQ(t.dni[0], 40000);
    for (const char *dni : {"\x80\x00", "\xFF\xFF"}) {
        Zaznam z{};
        z[10] = static_cast<uint8_t>(dni[0]);
        z[11] = static_cast<uint8_t>(dni[1]);
        Tabulka spat;
        dekoduj(z.data(), spat, 0);
        EXPECT_EQ(spat.dni[0], 32767);
    }
}

TEST(Zaznam, DefaultShortAndLongImages) {
    Tabulka t = z_obrazu({});
    std::string nova = obraz(t);
    ASSERT_EQ(nova.size(), 150u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(nova.substr(i * 15, 15), std::string("nobody\0\0\0\0\x03\xE7\0\0\0", 15));

    // A short file keeps the records it holds whole; the rest are defaults.
    std::string kratky = std::string("Fero\0\0\0\0\0\0\x00\x07\x00\x01\x00", 15) + "Zuzka";
    // The image is 20 bytes long: one whole record and five bytes of the next, which are ignored.
    Tabulka k = z_obrazu(kratky);
    EXPECT_EQ(k.meno[0], "Fero");
    EXPECT_EQ(k.dni[0], 7);
    // The money bytes 00 01 00 are 256, which they would not be if read from the lowest byte up.
    EXPECT_EQ(k.penazi[0], 256);
    EXPECT_EQ(k.meno[1], "nobody");
    EXPECT_EQ(k.dni[9], 999);

    std::string dlhy = nova + "navyse";
    EXPECT_EQ(obraz(z_obrazu(dlhy)), nova);
}

TEST(Kodovanie, CodePage852BothWays) {
    // Control characters, 127, -1 and characters the page lacks, such as € and ñ, become a
    // question mark. The no-break space has a place of its own, 0xFF.
    const std::pair<long, uint8_t> znaky[] = {
        {'A', 'A'},   {U'Ľ', 0x95}, {U'ĺ', 0x92}, {U'á', 0xA0}, {U'Š', 0xE6},   {U'ť', 0x9C},
        {U'ô', 0x93}, {U'ä', 0x84}, {0xA0, 0xFF}, {U'€', '?'},  {0x1F600, '?'}, {'\x1b', '?'},
        {'\t', '?'},  {127, '?'},   {-1, '?'},    {U'ñ', '?'},
    };
    for (auto [znak, bajt] : znaky) EXPECT_EQ(do852(znak), bajt) << znak;

    EXPECT_EQ(z852("\x95udov\xA1t \xE6t\xA3r"), "Ľudovít Štúr");
    // One byte gives one character here too, so a replaced control byte does not shift the rest of
    // the name.
    EXPECT_EQ(z852("a\x1b[2Jb\x7f"), "a?[2Jb?");
}
