// SPDX-License-Identifier: MIT
#include "web/tabulka.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "nahravka/nahravka.h"

namespace {

const char CESTA[] = "./desat.txt"; // as the messages name the table

// The stored bytes (at most 150 are asked for), or none when there are none.
EM_ASYNC_JS(int, web_precitaj, (char *buf, int n), {
    const b = await Module.vandrola.tabulka.ulozena();
    if (!b) return -1;
    const k = Math.min(n, b.length);
    HEAPU8.set(b.subarray(0, k), buf);
    return k;
});

// 1 once storage has the bytes, 0 when it refused them.
EM_ASYNC_JS(int, web_uloz, (const char *buf, int n),
            { return (await Module.vandrola.tabulka.uloz(HEAPU8.slice(buf, buf + n))) ? 1 : 0; });

// Waits for the exclusive lock, as long as it takes.
EM_ASYNC_JS(int, web_zamkni, (), { return await Module.vandrola.tabulka.zamkni(true, -1); });

EM_JS(void, web_pusti, (), { Module.vandrola.tabulka.pusti(); });

std::optional<std::string> precitaj() {
    char buf[dlzka_suboru];
    int n = web_precitaj(buf, static_cast<int>(sizeof buf));
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

} // namespace

Sklad webovy() {
    Sklad s;
    s.over = [] { return std::string(); };
    s.nacitaj = [](bool) {
        Nacitanie n;
        const std::optional<std::string> b = precitaj();
        n.ok = true;
        n.novy = !b;
        n.t = z_obrazu(b.value_or(""));
        return n;
    };
    s.uprav = [](Tabulka &t, const Zmena &zmen) {
        web_zamkni();
        // What another tab saved meanwhile is the table this one changes.
        const std::optional<std::string> b = precitaj();
        t = z_obrazu(b.value_or(""));
        std::string chyba;
        if ((zmen(t) || !b) && !web_uloz(obraz(t).data(), static_cast<int>(dlzka_suboru)))
            chyba = std::string(CESTA) + ": " + std::strerror(ENOSPC);
        web_pusti();
        return chyba;
    };
    return s;
}

// The table as the game reads any file of `n` bytes: 150 bytes into `von`.
// The page checks a loaded file with it, and makes the default table.
extern "C" EMSCRIPTEN_KEEPALIVE void vandrola_tabulka(const char *data, int n, char *von) {
    const std::string obsah(data, static_cast<size_t>(std::clamp(n, 0, int(dlzka_suboru))));
    const std::string t = obraz(z_obrazu(obsah));
    std::memcpy(von, t.data(), t.size());
}

// The bounds the page shares with the game, asked of it as the codec is:
// 0, a table's bytes; 1, a recording's.
extern "C" EMSCRIPTEN_KEEPALIVE int vandrola_hranica(int co) {
    return co == 0 ? static_cast<int>(dlzka_suboru) : static_cast<int>(najviac_nahravky);
}
