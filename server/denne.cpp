// SPDX-License-Identifier: MIT
#include "server/denne.h"

#include <cstdio>

namespace {

// The proleptic Gregorian calendar, by eras of 400 years.
void z_dna(int64_t z, int64_t &r, int &m, int &d) {
    // Counts from 0000-03-01 instead of 1970-01-01: with years starting in March, the leap day
    // comes last. Day 0 becomes 719468, era 4, year 369 of it, day 306, which is 1970-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    r = yoe + era * 400 + (m <= 2);
}

int64_t do_dna(int64_t r, int m, int d) {
    // January and February belong to the year before, as in `z_dna`.
    r -= m <= 2;
    const int64_t era = (r >= 0 ? r : r - 399) / 400;
    const int64_t yoe = r - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

int64_t den(int64_t unix) {
    // Rounds down, where plain division would round towards zero: -1 gives day -1, not 0.
    return (unix >= 0 ? unix : unix - 86399) / 86400;
}

std::string datum(int64_t den) {
    int64_t r;
    int m, d;
    z_dna(den, r, m, d);
    char b[32];
    std::snprintf(b, sizeof b, "%04lld-%02d-%02d", static_cast<long long>(r), m, d);
    return b;
}

std::optional<int64_t> z_datumu(const std::string &s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    // Digits alone pass, so `stoi` below can't throw or accept a sign or a blank.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const int r = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)),
              d = std::stoi(s.substr(8, 2));
    if (r < 1970 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const int64_t z = do_dna(r, m, d);
    // "2023-02-30" becomes the day of 2023-03-02, whose text differs.
    if (datum(z) != s) return std::nullopt; // the 31st of a shorter month
    return z;
}

std::string tabulka_dna(int64_t den) {
    return predpona_dna + datum(den);
}

std::optional<int64_t> den_tabulky(const std::string &t) {
    // `sizeof` counts the closing null, hence the -1: 4 characters of prefix and 10 of date make
    // 14.
    if (t.size() != sizeof predpona_dna - 1 + 10 ||
        t.compare(0, sizeof predpona_dna - 1, predpona_dna) != 0)
        return std::nullopt;
    return z_datumu(t.substr(sizeof predpona_dna - 1));
}
