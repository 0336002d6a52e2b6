// SPDX-License-Identifier: MIT
#include "cli/beh.h"

#include <cstring>

namespace {

// A mode that only prints: its output must have reached its reader.
int vypisane(Hra &h, const Hlas &hlas) {
    vyprazdni(h.k);
    if (!h.k.chyba_vystupu) return 0;
    hlas(std::string("vandrola: standard output: ") + std::strerror(h.k.chyba_vystupu) + "\n");
    return 1;
}

} // namespace

int beh(Hra &h, const Volby &v, const std::string &predvolena, const Hlas &hlas) {
    switch (v.co) {
    case Volby::Co::zle: hlas("vandrola: " + v.chyba + "\nSkús 'vandrola --help'.\n"); return 2;
    case Volby::Co::pomoc: text(h.k, pomoc(predvolena)); return vypisane(h, hlas);
    case Volby::Co::verzia: text(h.k, verzia()); return vypisane(h, hlas);
    case Volby::Co::hraj:
    case Volby::Co::skore: break;
    }
    if (v.seed) h.hodinky = [s = *v.seed] { return s; };
    h.chyba = h.sklad.over(); // before a journey played for nothing
    int stav = 1;
    if (h.chyba.empty()) {
        if (v.co == Volby::Co::skore) {
            h.chyba = skore(h.k, h.sklad);
            stav = h.chyba.empty() ? 0 : 1;
            if (vypisane(h, hlas) != 0) stav = 1;
        } else {
            stav = hraj(h);
        }
    }
    if (!h.chyba.empty()) hlas("vandrola: " + h.chyba + "\n");
    if (h.k.chyba_vstupu) {
        hlas(std::string("vandrola: standard input: ") + std::strerror(h.k.chyba_vstupu) + "\n");
        stav = 1;
    }
    return stav;
}
