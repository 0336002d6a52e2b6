// SPDX-License-Identifier: MIT
#include "posix/siet.h"

#include <httplib.h>

#include <memory>

Siet http(const std::string &url) {
    // The server's address, then any path it is served below.
    const size_t hostitel = url.find("://") + 3;
    const size_t lomka = url.find('/', hostitel);
    const std::string koren = url.substr(0, lomka);
    const std::string pod = lomka == std::string::npos ? "" : url.substr(lomka);
    auto k = std::make_shared<httplib::Client>(koren);
    k->set_connection_timeout(5, 0);
    k->set_read_timeout(20, 0);
    k->set_write_timeout(20, 0);
    k->set_follow_location(false);
    k->set_keep_alive(true);
    return [k, pod](const Poziadavka &p) {
        httplib::Headers h;
        if (!p.listok.empty()) h.emplace("Authorization", "Bearer " + p.listok);
        const std::string cesta = pod + p.cesta;
        httplib::Result r =
            p.metoda == "POST" ? k->Post(cesta, h, p.telo, p.typ) : k->Get(cesta, h);
        Odpoved o;
        if (!r) {
            o.chyba = httplib::to_string(r.error());
            return o;
        }
        o.kod = r->status;
        o.telo = r->body;
        return o;
    };
}
