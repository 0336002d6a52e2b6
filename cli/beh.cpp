// SPDX-License-Identifier: MIT
#include "cli/beh.h"

#include <cstdio>
#include <ctime>

int beh(Hra &h, const Volby &v) {
    if (v.seed)
        h.hodinky = [s = *v.seed] { return s; };
    else
        h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    if (!h.subor.oznam)
        h.subor.oznam = [](const std::string &t) {
            std::fprintf(stderr, "vandrola: %s\n", t.c_str());
        };
    h.chyba = adresar_tabulky(h.subor); // before a journey played for nothing
    int stav = !h.chyba.empty()           ? 1
               : v.co == Volby::Co::skore ? skore(h.k, h.subor, h.chyba)
                                          : hraj(h);
    if (!h.chyba.empty()) std::fprintf(stderr, "vandrola: %s\n", h.chyba.c_str());
    return stav;
}
