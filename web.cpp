// SPDX-License-Identifier: MIT
// Wires the page's terminal, the browser's clock and storage, and the page's
// address (as options) into the game.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/beh.h"
#include "cli/volby.h"
#include "game/webova.h"
#include "topten/webovy.h"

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
    h.subor.sys = webove(h.subor.cesta, h.subor.cakanie);
    const int stav = beh(h, v, [](const std::string &t) { std::fputs(t.c_str(), stderr); });
    web_koniec(stav);
    return stav;
}
