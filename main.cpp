// SPDX-License-Identifier: MIT
// The game as a POSIX program: parse, drop the rights of a setgid copy,
// wire, run.
#include "cli/beh.h"
#include "cli/volby.h"
#include "konzola/hlasky.h"
#include "posix/prava.h"
#include "posix/zapoj.h"

int main(int argc, char *argv[]) {
    standardne();
    hovor(jazyk_hlasok()); // the messages as gettext's variables ask, the game as ever
    const Volby v = volby(argc, argv);
    Subor s;
    s.cesta = v.subor.empty() ? VANDROLA_TABULKA : v.subor; // the table's one path
    if (std::string e = prava(v, s); !e.empty()) {
        hlas("vandrola: " + e + "\n");
        return 1;
    }
    Hra h;
    zapoj(h, s);
    return beh(h, v, VANDROLA_TABULKA, *sluzby(VANDROLA_KLIENT), hlas);
}
