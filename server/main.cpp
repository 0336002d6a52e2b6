// SPDX-License-Identifier: MIT
// vandrola-server: the world top ten, which ranks only what a replay of
// the game's own code proves. Parse, open, serve.
#include <cstdio>

#include "server/beh.h"

int main(int argc, char *argv[]) {
    const VolbyServera v = volby_servera(argc, argv);
    switch (v.co) {
    case VolbyServera::Co::zle:
        std::fprintf(stderr, "vandrola-server: %s\nTry 'vandrola-server --help'.\n",
                     v.chyba.c_str());
        return 2;
    case VolbyServera::Co::pomoc:
        return std::fputs(pomoc_servera, stdout) == EOF || std::fflush(stdout);
    case VolbyServera::Co::verzia:
        return std::fputs("vandrola-server " VANDROLA_VERZIA "\n", stdout) == EOF ||
               std::fflush(stdout);
    case VolbyServera::Co::sluz: break;
    }
    const sigset_t signaly = priprav_proces();
    std::shared_ptr<Databaza> d;
    try {
        d = otvor(v.db);
    } catch (const Vypadok &e) {
        std::fprintf(stderr, "vandrola-server: %s: %s\n", bez_hesla(v.db).c_str(), e.what());
        return 1;
    }
    return sluz(v, std::move(d), signaly);
}
