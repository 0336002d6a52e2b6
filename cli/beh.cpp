// SPDX-License-Identifier: MIT
#include "cli/beh.h"

#include <cstring>
#include <ctime>

namespace {

// A mode that only prints: its output must have reached its reader.
int vypisane(Hra &h, const Hlas &hlas) {
    vyprazdni(h.k);
    if (!h.k.chyba_vystupu) return 0;
    hlas(std::string("vandrola: standard output: ") + std::strerror(h.k.chyba_vystupu) + "\n");
    return 1;
}

} // namespace

int beh(Hra &h, const Volby &v, const Hlas &hlas) {
    switch (v.co) {
    case Volby::Co::zle: hlas("vandrola: " + v.chyba + "\nSkús 'vandrola --help'.\n"); return 2;
    case Volby::Co::pomoc: text(h.k, pomoc(h.subor.cesta)); return vypisane(h, hlas);
    case Volby::Co::verzia: text(h.k, verzia()); return vypisane(h, hlas);
    case Volby::Co::hraj:
    case Volby::Co::skore: break;
    }
    if (!v.subor.empty()) h.subor.cesta = v.subor;
    if (v.seed)
        h.hodinky = [s = *v.seed] { return s; };
    else
        h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    if (!h.subor.oznam)
        h.subor.oznam = [&hlas](const std::string &t) { hlas("vandrola: " + t + "\n"); };
    h.chyba = adresar_tabulky(h.subor); // before a journey played for nothing
    int stav = 1;
    if (h.chyba.empty()) {
        if (v.co == Volby::Co::skore) {
            stav = skore(h.k, h.subor, h.chyba);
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
    h.subor.oznam = nullptr; // `hlas` is the caller's
    return stav;
}
