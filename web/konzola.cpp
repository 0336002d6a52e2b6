// SPDX-License-Identifier: MIT
#include "web/konzola.h"

#include <emscripten.h>

// The page keeps typed lines until the game asks; the wait suspends the
// game's stack (Asyncify), so the game reads as it does from a terminal.
EM_ASYNC_JS(int, web_citaj, (char *buf, int n), {
    const riadok = await Module.vandrola.citaj(n);
    HEAPU8.set(riadok, buf);
    return riadok.length;
});

EM_JS(void, web_zapis, (const char *buf, int n),
      { Module.vandrola.zapis(HEAPU8.slice(buf, buf + n)); });

void webova(Konzola &k) {
    k.citaj = [](char *buf, size_t n) -> long { return web_citaj(buf, static_cast<int>(n)); };
    k.zapis = [](const char *buf, size_t n) {
        web_zapis(buf, static_cast<int>(n));
        return true;
    };
    k.terminal = true;
}
