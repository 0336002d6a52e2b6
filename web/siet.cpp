// SPDX-License-Identifier: MIT
#include "web/siet.h"

#include <emscripten.h>

#include "protokol/protokol.h"

// A request to the server the page came from: its status (0: no answer),
// the answer's body, or the reason there was none, kept for `web_odpoved`.
// `uz`: how long the earlier try waited, so that the wait told counts on.
EM_ASYNC_JS(int, web_poziadaj,
            (const char *m, int mn, const char *u, int un, const char *t, int tn, const char *l,
             int ln, const char *b, int bn, double uz, double lehota),
            {
                return await Module.vandrola.poziadaj(m, mn, u, un, t, tn, l, ln, b, bn, uz,
                                                      lehota);
            });
EM_JS(int, web_odpoved_dlzka, (), { return Module.vandrola.odpoved.length; });
EM_JS(void, web_odpoved, (char *b), { HEAPU8.set(Module.vandrola.odpoved, b); });
Siet fetch(const std::string &url) {
    return [url](const Poziadavka &p) {
        const std::string u = url + p.cesta;
        Odozva o;
        const double od = emscripten_get_now();
        o.kod =
            web_poziadaj(p.metoda.data(), static_cast<int>(p.metoda.size()), u.data(),
                         static_cast<int>(u.size()), p.typ.data(), static_cast<int>(p.typ.size()),
                         p.listok.data(), static_cast<int>(p.listok.size()), p.telo.data(),
                         static_cast<int>(p.telo.size()), static_cast<double>(p.uz_ms),
                         sekund_poziadavky * 1000.0);
        o.ms = static_cast<int64_t>(emscripten_get_now() - od);
        std::string b(static_cast<size_t>(web_odpoved_dlzka()), '\0');
        web_odpoved(b.data());
        (o.kod ? o.telo : o.chyba) = b;
        return o;
    };
}
