// SPDX-License-Identifier: MIT
// Game state, the driver's day variables and the source of chance.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The journey's record. The day, the hour counters and the money are wide
// enough for any game, however long; energy is capped every day and the
// distance only shrinks. Kilometre totals are single precision.
struct Stav {
    int64_t den = 0;
    int16_t energia = 200;
    int64_t cesta = 0;  // hours travelled
    int64_t praca = 0;  // hours worked
    int64_t oddych = 0; // hours rested
    int64_t popen = 0;  // hours spent finding banks
    float vkm = 0.0f;   // km by train
    float bkm = 0.0f;   // km by bus
    float nkm = 0.0f;   // km on foot
    int32_t ostava = 40000;
    int64_t banka = 20000;
    int64_t hotovost = 0;
};

// The driver's working values; a day sets what it needs, the rest keeps
// whatever an earlier day left there.
struct Den {
    int16_t hodiny = 0;  // hours left today
    int16_t zarobok = 0; // wage roll, work offered at 20 and more
    // Offers of the day, reused during a trip for the hours the cash pays
    // for (and `bus` for the fare-dodging answer). Wide, because a rich
    // player can afford more hours than 16 bits hold.
    int64_t vlak = 0;
    int64_t bus = 0;
    float vlakcena = 0.0f;
    float buscena = 0.0f;
    float rychlost = 0.0f;
    int16_t n = 0; // hours until the incident; in events, the stake
    int16_t k = 0; // hours of the trip; after work, the bank-or-cash letter
    int16_t c = 0; // the answer read last
};

// A 32-bit linear congruential generator. Tests may instead give the exact
// draws: each is the expected argument and the value to return.
struct Nahoda {
    uint32_t stav = 0;
    bool dane = false;                        // draws come from `poradie`, not the generator
    std::vector<std::pair<int, int>> poradie; // few: a test's
};

// Seeds from the clock's seconds; only their low 16 bits count.
void randomize(Nahoda &r, long long sekundy);
// 0..n-1, scaled from one 15-bit draw in 32-bit arithmetic.
int random(Nahoda &r, int n);
