// SPDX-License-Identifier: MIT
// The game as the page's program: the page's address as options, its
// terminal, its table and its services wired, run.
#include <emscripten.h>

#include <cstdio>
#include <ctime>

#include "cli/beh.h"
#include "cli/volby.h"
#include "web/konzola.h"
#include "web/tabulka.h"
#include "web/zapoj.h"

EM_JS(void, web_koniec, (int stav), { Module.vandrola.koniec(stav); });

int main(int argc, char *argv[]) {
    const Volby v = volby(argc, argv);
    Hra h;
    webova(h.k);
    h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    h.sklad = webovy();
    const int stav = beh(h, v, VANDROLA_TABULKA, *stranka(),
                         [](const std::string &t) { std::fputs(t.c_str(), stderr); });
    web_koniec(stav);
    return stav;
}
