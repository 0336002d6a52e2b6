// SPDX-License-Identifier: MIT
// Wires the real console, the clock and the command line into the game.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "cli/beh.h"
#include "cli/prava.h"
#include "cli/volby.h"
#include "game/systemova.h"

int main(int argc, char *argv[]) {
    const Volby v = volby(argc, argv);
    Hra h;
    h.subor.cesta = VANDROLA_TABULKA;
    if (std::string e = prava(v, h.subor); !e.empty()) {
        std::fprintf(stderr, "vandrola: %s\n", e.c_str());
        return 1;
    }
    switch (v.co) {
    case Volby::Co::zle:
        std::fprintf(stderr, "vandrola: %s\nSkús 'vandrola --help'.\n", v.chyba.c_str());
        return 2;
    case Volby::Co::pomoc: std::fputs(pomoc(h.subor.cesta).c_str(), stdout); return 0;
    case Volby::Co::verzia: std::fputs(verzia().c_str(), stdout); return 0;
    default: break;
    }
    systemova(h.k, STDIN_FILENO, STDOUT_FILENO);
    if (!v.subor.empty()) h.subor.cesta = v.subor;
    // A file too big for the limit fails its write instead of killing the game.
    ::signal(SIGXFSZ, SIG_IGN);
    return beh(h, v);
}
