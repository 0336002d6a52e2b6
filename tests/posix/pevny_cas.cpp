// SPDX-License-Identifier: MIT
// Preloaded into the game by the process tests so that its clock, and with
// it the seed of chance, is the one the test names; and into the server,
// whose wall clock (its days, its tickets, its idle games) it fixes too.
// The steady clocks go on as they do.
#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

namespace {

time_t cas() {
    const char *s = std::getenv("VANDROLA_CAS");
    return s ? static_cast<time_t>(std::strtoll(s, nullptr, 10)) : 0;
}

} // namespace

extern "C" time_t time(time_t *t) {
    const time_t v = cas();
    if (t) *t = v;
    return v;
}

extern "C" int clock_gettime(clockid_t id, struct timespec *t) {
    if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) {
        t->tv_sec = cas();
        t->tv_nsec = 0;
        return 0;
    }
    using F = int (*)(clockid_t, struct timespec *);
    static const F dalsia = reinterpret_cast<F>(dlsym(RTLD_NEXT, "clock_gettime"));
    return dalsia(id, t);
}
