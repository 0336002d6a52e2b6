// SPDX-License-Identifier: MIT
// A player's key: the one origin it belongs to, and its line copied by hand.
#include <gtest/gtest.h>

#include "cli/kluc.h"

// Each row pairs an address with the origin `povod` must give: scheme and host in lower case and a
// port that is always written out, 80 for http and 443 for https when the address names none.
// Path, query and fragment fall away, and "08080" is read as the number 8080. An address it
// refuses gives an empty string.
TEST(Kluc, AnAddressNamesTheOriginTheClientConnectsTo) {
    const struct {
        const char *url, *povod;
    } pripady[] = {
        {"http://example.org", "http://example.org:80"},
        {"HTTP://Example.ORG:80/svet/", "http://example.org:80"},
        {"https://example.org/a?b#c", "https://example.org:443"},
        {"http://example.org:8080", "http://example.org:8080"},
        {"http://example.org:08080/", "http://example.org:8080"},
        {"http://[::1]:9000/x", "http://[::1]:9000"},
        {"http://127.0.0.1", "http://127.0.0.1:80"},
        // A server's address is never another's with a name in front.
        {"http://example.org@evil.test", ""},
        {"http://example.org:80@evil.test", ""},
        {"http://example.org:0", ""},
        {"http://example.org:65536", ""},
        {"http://example.org:", ""},
        {"ftp://example.org", ""},
        {"http://", ""},
        {"example.org", ""},
    };
    for (const auto &p : pripady) EXPECT_EQ(povod(p.url), p.povod) << p.url;
}

TEST(Kluc, ALineCopiedByHandGivesItsKeyOrTheReasonNot) {
    const std::string k = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::string r = riadok_kluca(k);
    // Nine groups of eight hex digits with eight dashes between them: 64 digits of the key and 8
    // of the checksum, 80 characters in all.
    ASSERT_EQ(r.size(), 9 * 8 + 8u);
    EXPECT_TRUE(r.starts_with("00112233-44556677-")) << r;
    std::string preco;
    EXPECT_EQ(z_riadku_kluca(r, preco), k);
    std::string upravene; // in capitals, with spaces for dashes and a line end
    for (char c : r) upravene += c == '-' ? ' ' : static_cast<char>(std::toupper(c));
    EXPECT_EQ(z_riadku_kluca(upravene + "\r\n", preco), k);

    std::string preklep = r;
    // The fourth digit of this key is '1', so it becomes '2'. The line stays 72 valid digits long,
    // and only the checksum can tell that it is wrong.
    preklep[3] = preklep[3] == '2' ? '3' : '2';
    const struct {
        std::string riadok, preco;
    } zle[] = {
        {preklep, "its checksum does not match: a digit is mistyped"},
        {r.substr(9), "a key is 72 hex digits, this has 64"},
        {r + "0", "a key is 72 hex digits, this has 73"},
        {"", "a key is 72 hex digits, this has 0"},
        {"0011223g" + r.substr(8), "'g' is not a hex digit"},
        {"\x1b[2J" + r, "byte 0x1b is not a hex digit"},
    };
    for (const auto &z : zle) {
        // Emptied before each row, so that a reason left by the row before cannot pass for this
        // one's.
        preco.clear();
        EXPECT_EQ(z_riadku_kluca(z.riadok, preco), "") << z.riadok;
        EXPECT_EQ(preco, z.preco) << z.riadok;
    }
    EXPECT_TRUE(je_kluc(k));
    EXPECT_FALSE(je_kluc(k.substr(1)));
    std::string velke = k;
    // 'G' lies outside the hex digits, so the length is right and the digit alone makes it no key.
    velke[0] = 'G';
    EXPECT_FALSE(je_kluc(velke));
}
