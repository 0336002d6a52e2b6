// SPDX-License-Identifier: MIT
#include "server/hraci.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "konzola/text.h"
#include "server/databaza.h"
#include "topten/zaznam.h"

namespace {

// Lower-case digits only, so the same key written in upper case is refused and a key has a single
// accepted spelling.
bool hexa(const std::string &s, size_t n) {
    return s.size() == n && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string sha256(const std::string &b) {
    unsigned char h[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(b.data(), b.size(), h, &n, EVP_sha256(), nullptr))
        throw Vypadok("SHA-256 failed");
    // The digest is raw bytes and may hold zeros, so its length is passed along with it.
    return std::string(reinterpret_cast<char *>(h), n);
}

// One code point of UTF-8 at `i`, `i` moved past it.
long znak(const std::string &s, size_t &i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The lead byte gives the count of bytes to follow and the mask for its own bits: 0xc5 has n =
    // 1 and mask 0x1f, so 0xc5 0xa1 gives 5 << 6 | 0x21 = 0x161.
    int n = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : 1;
    long c = b & (0x3f >> n);
    // Input that ends inside a sequence stops the loop instead of being read past.
    for (; n > 0 && i < s.size(); --n) c = c << 6 | (static_cast<unsigned char>(s[i++]) & 0x3f);
    return c;
}

void utf8(std::string &s, long c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xc0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        s += static_cast<char>(0xe0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// The letters U+00C0 to U+017F without their marks ('.': no plain letter
// in it, kept as it is but for its case).
constexpr char bez_znamienok[] =
    "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY..aaaaaa.ceeeeiiiidnooooo.ouuuuy.y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKk.LlLlLl"
    "LlLlNnNnNn...OoOoOo..RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz.";
// One entry for each code point, and the closing zero: a letter dropped or added would shift the
// lookups after it.
static_assert(sizeof bez_znamienok == 0x180 - 0xc0 + 1);

} // namespace

bool je_kluc_hraca(const std::string &kluc) {
    return hexa(kluc, 64);
}

std::string odtlacok(const std::string &kluc) {
    std::string b;
    // The hash is of the decoded bytes, not of the hex text. Expects a key that passed
    // `je_kluc_hraca`: `stoi` throws on a pair with no leading hex digit.
    for (size_t i = 0; i + 1 < kluc.size(); i += 2)
        b += static_cast<char>(std::stoi(kluc.substr(i, 2), nullptr, 16));
    return hex(sha256(b));
}

std::string hrac(const std::string &vlastnik) {
    // The prefix keeps this hash apart from other uses of SHA-256; changing it would change every
    // player's id.
    return hex(sha256("vandrola hrac " + vlastnik)).substr(0, 16);
}

bool id_hraca(const std::string &h) {
    return hexa(h, 16);
}

std::string zlozene(const std::string &meno) {
    // The game's own form first: ten bytes of code page 852 at most.
    const std::string u = z852(meno.substr(0, 10));
    std::string z;
    for (size_t i = 0; i < u.size();) {
        long c = znak(u, i);
        // Marks go before case: U+00C1 becomes 'A' here, then 'a' below. Letters marked '.' reach
        // the later branches, as U+0152, which becomes U+0153.
        if (c >= 0xc0 && c < 0x180 && bez_znamienok[c - 0xc0] != '.') c = bez_znamienok[c - 0xc0];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (c >= 0xc0 && c < 0xdf && c != 0xd7)
            c += 0x20;
        else if (c >= 0x100 && c < 0x180 && c != 0x138 && c % 2 == 0)
            c += 1;
        utf8(z, c);
    }
    return z;
}
