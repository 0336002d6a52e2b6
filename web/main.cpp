// SPDX-License-Identifier: MIT
// The game as the page's program: the page's address as options, its
// terminal, the browser's clock and storage.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/beh.h"
#include "cli/volby.h"
#include "web/konzola.h"
#include "web/tabulka.h"

EM_JS(void, web_koniec, (int stav), { Module.vandrola.koniec(stav); });

// The table as the game reads any file of `n` bytes: 150 bytes into `von`.
// The page checks a loaded file with it, and makes the default table.
extern "C" EMSCRIPTEN_KEEPALIVE void vandrola_tabulka(const char *data, int n, char *von) {
    const std::string obsah(data, static_cast<size_t>(std::clamp(n, 0, int(dlzka_suboru))));
    const std::string t = obraz(z_obrazu(obsah));
    std::memcpy(von, t.data(), t.size());
}

int main(int argc, char *argv[]) {
    const Volby v = volby(argc, argv);
    Hra h;
    webova(h.k);
    h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    h.sklad = webovy();
    const int stav =
        beh(h, v, VANDROLA_TABULKA, [](const std::string &t) { std::fputs(t.c_str(), stderr); });
    web_koniec(stav);
    return stav;
}
