// SPDX-License-Identifier: MIT
#include "web/zapoj.h"

#include <emscripten.h>

#include "nahravka/nahravka.h"
#include "web/siet.h"

// A recording: the bytes the page fetched or loaded for a replay, and the
// lines of the game the page records, kept for its download link.
EM_JS(int, web_nahravka_dlzka, (), { return Module.vandrola.nahravka.length; });
EM_JS(void, web_nahravka, (char *b), { HEAPU8.set(Module.vandrola.nahravka, b); });
EM_JS(void, web_riadok, (const char *b, int n),
      { Module.vandrola.riadok(HEAPU8.slice(b, b + n)); });
EM_JS(void, web_ozvena, (const char *b, int n),
      { Module.vandrola.ozvena(HEAPU8.slice(b, b + n)); });
// Waits `ms` at the page's speed (its buttons), as long as it says.
EM_ASYNC_JS(void, web_spi, (double ms), { await Module.vandrola.spi(ms); });

// The world's failure, for the page to word.
EM_JS(void, web_hlas, (int kod, int pokusy, double ms, const char *b, int n),
      { Module.vandrola.hlas(kod, pokusy, ms, b, n); });
// A world game kept in the browser's storage until the world has it.
EM_ASYNC_JS(int, web_odloz, (const char *b, int n), { return await Module.vandrola.odloz(b, n); });
EM_ASYNC_JS(void, web_zabudni, (), { await Module.vandrola.zabudni(); });

Sluzby stranka() {
    Sluzby s;
    s.ms = [] { return static_cast<int64_t>(emscripten_get_now()); };
    s.spi = [](int64_t ms) { web_spi(static_cast<double>(ms)); };
    s.nacitaj = [](const std::string &, std::string &data) {
        const int n = web_nahravka_dlzka();
        if (n <= 0) return std::string("no recording was loaded");
        if (static_cast<size_t>(n) > najviac_nahravky)
            return std::string("too large for a recording");
        data.assign(static_cast<size_t>(n), '\0');
        web_nahravka(data.data());
        return std::string();
    };
    s.vytvor = [](const std::string &, Zapisovac &z) {
        z = [](const std::string &r) {
            web_riadok(r.data(), static_cast<int>(r.size()));
            return true;
        };
        return std::string();
    };
    s.ozvena = [](const std::string &b) { web_ozvena(b.data(), static_cast<int>(b.size())); };
    // The world's table of the server that serves the page; the browser's own
    // takes the result whenever the world can't.
    s.odklad.uloz = [](const std::string &hra, std::string &chyba) {
        if (web_odloz(hra.data(), static_cast<int>(hra.size()))) return std::string("this browser");
        chyba = "the browser's storage refused it";
        return std::string();
    };
    s.odklad.zmaz = [](const std::string &) { web_zabudni(); };
    s.svet = [odk = s.odklad](const std::string &url, Sklad zaloha) {
        return svet(
            fetch(url), std::move(zaloha),
            [](const Zlyhanie &z) {
                web_hlas(z.kod, z.pokusy, static_cast<double>(z.ms), z.preco.data(),
                         static_cast<int>(z.preco.size()));
            },
            odk);
    };
    return s;
}
