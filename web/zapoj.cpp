// SPDX-License-Identifier: MIT
#include "web/zapoj.h"

#include <emscripten.h>

#include <memory>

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

// The game in progress, kept in the browser's storage to be played on: its
// recording cut to its first `nechaj` bytes, its ticket, its end.
EM_JS(void, web_pokracuj, (double nechaj), { Module.vandrola.pokracuj(nechaj); });
EM_JS(void, web_drz, (const char *b, int n), { Module.vandrola.drz(b, n); });
EM_JS(int, web_listok_dlzka, (),
      { return Module.vandrola.listok ? Module.vandrola.listok.length : -1; });
EM_JS(void, web_listok, (char *b), { HEAPU8.set(Module.vandrola.listok, b); });
EM_JS(void, web_pusti_listok, (), { Module.vandrola.pusti(); });
EM_JS(void, web_dohrana, (), { Module.vandrola.dohrana(); });
// The player's key, kept in the browser's storage for the page's origin
// (made there the first time): its 64 hex digits into `b`; 0 where the
// storage keeps none.
EM_JS(int, web_kluc, (char *b), {
    const k = Module.vandrola.kluc();
    if (!k || k.length != 64) return 0;
    for (let i = 0; i < 64; ++i) HEAPU8[b + i] = k.charCodeAt(i);
    return 1;
});

// A live game's batch, sent by the page beside the game; its answer comes
// back through `vandrola_zive_prijata`.
EM_JS(void, web_zive, (const char *c, int cn, const char *l, int ln, const char *t, int tn),
      { Module.vandrola.zive(c, cn, l, ln, t, tn); });

// A stream from the server at its address: opened, read a part at a time (the part's
// length, -1 at its end; the part, or the reason, in the page's answer), closed.
EM_JS(int, web_prud, (const char *c, int n), { return Module.vandrola.prud(c, n); });
EM_ASYNC_JS(int, web_kus, (int h), { return await Module.vandrola.kus(h); });
EM_JS(void, web_zavri, (int h), { Module.vandrola.zavri(h); });
EM_JS(int, web_kus_dlzka, (), { return Module.vandrola.odpoved.length; });
EM_JS(void, web_kus_data, (char *b), { HEAPU8.set(Module.vandrola.odpoved, b); });

namespace {

// The world of this page's game, for the batches the page sends beside it.
std::shared_ptr<Svet> &zive() {
    static std::shared_ptr<Svet> z;
    return z;
}

Kusy kusy(const std::string &cesta) {
    auto h = std::shared_ptr<int>(new int(web_prud(cesta.data(), static_cast<int>(cesta.size()))),
                                  [](int *p) {
                                      web_zavri(*p);
                                      delete p;
                                  });
    return [h](std::string &kus, std::string &chyba) {
        const int n = web_kus(*h);
        std::string b(static_cast<size_t>(web_kus_dlzka()), '\0');
        web_kus_data(b.data());
        if (n < 0) {
            chyba = b.empty() ? "the stream ended" : b;
            return false;
        }
        kus = std::move(b);
        return true;
    };
}

} // namespace

// The page's timer, a second apart: 1 when a batch went out, 0 when none
// was due, -1 once none will be.
extern "C" EMSCRIPTEN_KEEPALIVE int vandrola_zive() {
    const std::shared_ptr<Svet> &z = zive();
    if (!z) return 0; // not yet: the game has not asked for its world
    std::string cesta, listok, telo;
    // None due: an answer of no status changes nothing and says whether
    // any will be.
    if (!z->davka(cesta, listok, telo)) return z->prijata(0, "") ? 0 : -1;
    web_zive(cesta.data(), static_cast<int>(cesta.size()), listok.data(),
             static_cast<int>(listok.size()), telo.data(), static_cast<int>(telo.size()));
    return 1;
}
extern "C" EMSCRIPTEN_KEEPALIVE int vandrola_zive_prijata(int kod, const char *b, int n) {
    const std::shared_ptr<Svet> &z = zive();
    return z && z->prijata(kod, std::string(b, static_cast<size_t>(n))) ? 1 : 0;
}

namespace {

// The page's own: its clock, the recording it was handed, the lines of one
// it keeps, and the world of the server that serves it; the browser's own
// storage takes the result whenever the world can't.
class Stranka final : public Sluzby {
    Odklad odk;

  public:
    Stranka() {
        odk.uloz = [](const std::string &hra, std::string &chyba) {
            if (web_odloz(hra.data(), static_cast<int>(hra.size())))
                return std::string("this browser");
            chyba = "the browser's storage refused it";
            return std::string();
        };
        odk.zmaz = [](const std::string &) { web_zabudni(); };
        odk.drz = [](uint32_t, const std::string &listok) {
            web_drz(listok.data(), static_cast<int>(listok.size()));
            return std::string();
        };
        odk.listok = [](uint32_t) -> std::optional<std::string> {
            const int n = web_listok_dlzka();
            if (n < 0) return std::nullopt;
            std::string l(static_cast<size_t>(n), '\0');
            web_listok(l.data());
            return l;
        };
        odk.pusti = [](uint32_t) { web_pusti_listok(); };
    }
    int64_t ms() const override { return static_cast<int64_t>(emscripten_get_now()); }
    void spi(int64_t ms) const override { web_spi(static_cast<double>(ms)); }
    std::string nacitaj(const std::string &, std::string &data) const override {
        const int n = web_nahravka_dlzka();
        if (n <= 0) return std::string("no recording was loaded");
        if (static_cast<size_t>(n) > najviac_nahravky)
            return std::string("too large for a recording");
        data.assign(static_cast<size_t>(n), '\0');
        web_nahravka(data.data());
        return std::string();
    }
    std::string vytvor(const std::string &, Zapisovac &z) const override {
        z = [](const std::string &r) {
            web_riadok(r.data(), static_cast<int>(r.size()));
            return true;
        };
        return std::string();
    }
    std::string pokracuj(const std::string &, size_t nechaj, Zapisovac &z) const override {
        web_pokracuj(static_cast<double>(nechaj));
        z = [](const std::string &r) {
            web_riadok(r.data(), static_cast<int>(r.size()));
            return true;
        };
        return std::string();
    }
    void ozvena(const std::string &b) const override {
        web_ozvena(b.data(), static_cast<int>(b.size()));
    }
    std::shared_ptr<Svet> svet(const std::string &url, Sklad zaloha) const override {
        std::shared_ptr<Svet> sv = ::svet(
            fetch(url), std::move(zaloha),
            [](const Zlyhanie &z) {
                web_hlas(z.kod, z.pokusy, static_cast<double>(z.ms), z.preco.data(),
                         static_cast<int>(z.preco.size()));
            },
            odk, {}, [url](const std::string &cesta) { return kusy(url + cesta); },
            [] {
                std::string k(64, '\0');
                return web_kluc(k.data()) ? k : std::string();
            });
        zive() = sv;
        return sv;
    }
    const Odklad &odklad() const override { return odk; }
    void dohrana() const override { web_dohrana(); }
};

} // namespace

std::unique_ptr<Sluzby> stranka() {
    return std::make_unique<Stranka>();
}
