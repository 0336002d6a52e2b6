// SPDX-License-Identifier: MIT
#include "konzola/text.h"

#include <charconv>

// Converts bytes to hex and back and parses bounded decimal numbers; what hex writes, z_hex reads
// back to the same bytes.
std::string hex(std::string_view b) {
    static const char c[] = "0123456789abcdef";
    std::string s;
    s.reserve(b.size() * 2);
    for (unsigned char x : b) {
        s += c[x >> 4];
        s += c[x & 15];
    }
    return s;
}

namespace {

// Uppercase digits give -1 as well, so each byte has just one accepted spelling.
int cifra(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

bool z_hex(std::string_view s, std::string &von) {
    if (s.size() % 2) return false;
    von.clear();
    von.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        const int a = cifra(s[i]), b = cifra(s[i + 1]);
        // Pairs decoded before the bad one stay in `von`; callers must go by the result.
        if (a < 0 || b < 0) return false;
        von += static_cast<char>(a << 4 | b);
    }
    return true;
}

std::optional<long long> cele(std::string_view s, long long lo, long long hi) {
    // The digits are checked first because from_chars would accept a leading minus.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return {};
    long long v = 0;
    const auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (e != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return {};
    return v;
}
