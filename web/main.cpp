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
#include "nahravka/nahravka.h"
#include "svet/svet.h"
#include "web/konzola.h"
#include "web/tabulka.h"

EM_JS(void, web_koniec, (int stav), { Module.vandrola.koniec(stav); });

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

// A request to the server the page came from: its status (0: no answer),
// the answer's body, or the reason there was none, kept for `web_odpoved`.
// `uz`: how long the earlier try waited, so that the wait told counts on.
EM_ASYNC_JS(int, web_poziadaj,
            (const char *m, int mn, const char *u, int un, const char *t, int tn, const char *l,
             int ln, const char *b, int bn, double uz),
            { return await Module.vandrola.poziadaj(m, mn, u, un, t, tn, l, ln, b, bn, uz); });
EM_JS(int, web_odpoved_dlzka, (), { return Module.vandrola.odpoved.length; });
EM_JS(void, web_odpoved, (char *b), { HEAPU8.set(Module.vandrola.odpoved, b); });
EM_JS(void, web_oznam, (int kod, int pokusy, double ms, const char *b, int n),
      { Module.vandrola.oznam(kod, pokusy, ms, b, n); });
// A world game kept in the browser's storage until the world has it.
EM_ASYNC_JS(int, web_odloz, (const char *b, int n), { return await Module.vandrola.odloz(b, n); });
EM_ASYNC_JS(void, web_zabudni, (), { await Module.vandrola.zabudni(); });

Siet fetch(const std::string &url) {
    return [url](const Poziadavka &p) {
        const std::string u = url + p.cesta;
        Odpoved o;
        const double od = emscripten_get_now();
        o.kod =
            web_poziadaj(p.metoda.data(), static_cast<int>(p.metoda.size()), u.data(),
                         static_cast<int>(u.size()), p.typ.data(), static_cast<int>(p.typ.size()),
                         p.listok.data(), static_cast<int>(p.listok.size()), p.telo.data(),
                         static_cast<int>(p.telo.size()), static_cast<double>(p.uz_ms));
        o.ms = static_cast<int64_t>(emscripten_get_now() - od);
        std::string b(static_cast<size_t>(web_odpoved_dlzka()), '\0');
        web_odpoved(b.data());
        (o.kod ? o.telo : o.chyba) = b;
        return o;
    };
}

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
                web_oznam(z.kod, z.pokusy, static_cast<double>(z.ms), z.preco.data(),
                          static_cast<int>(z.preco.size()));
            },
            odk);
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

int main(int argc, char *argv[]) {
    const Volby v = volby(argc, argv);
    Hra h;
    webova(h.k);
    h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    h.sklad = webovy();
    const int stav = beh(h, v, VANDROLA_TABULKA, stranka(),
                         [](const std::string &t) { std::fputs(t.c_str(), stderr); });
    web_koniec(stav);
    return stav;
}
