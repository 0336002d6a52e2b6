// SPDX-License-Identifier: MIT
// Preloaded into the game by the process tests so that its clock, and with
// it the seed of chance, is the one the test names.
#include <cstdlib>
#include <ctime>

extern "C" time_t time(time_t *t) {
    const char *s = std::getenv("VANDROLA_CAS");
    time_t v = s ? static_cast<time_t>(std::strtoll(s, nullptr, 10)) : 0;
    if (t) *t = v;
    return v;
}
