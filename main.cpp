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
    standardne();
    const Volby v = volby(argc, argv);
    Hra h;
    h.subor.cesta = VANDROLA_TABULKA;
    if (std::string e = prava(v, h.subor); !e.empty()) {
        std::fprintf(stderr, "vandrola: %s\n", e.c_str());
        return 1;
    }
    systemova(h.k, STDIN_FILENO, STDOUT_FILENO);
    // A file too big for the limit fails its write instead of killing the game.
    ::signal(SIGXFSZ, SIG_IGN);
    return beh(h, v, [](const std::string &t) { std::fputs(t.c_str(), stderr); });
}
