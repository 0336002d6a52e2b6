// SPDX-License-Identifier: MIT
#include "posix/siet.h"

#include <httplib.h>

#include <memory>

namespace {

constexpr size_t najviac_odpovede = 1 << 20;

// Why a request got no answer, for the person running the program.
std::string preco(httplib::Error e) {
    switch (e) {
    case httplib::Error::Connection: return "cannot connect to the server";
    case httplib::Error::ConnectionTimeout: return "no connection within 5 s";
    case httplib::Error::Read: return "no answer within 20 s, or the connection broke";
    case httplib::Error::Write: return "the request could not be sent";
    case httplib::Error::SSLConnection: return "the TLS connection failed";
    case httplib::Error::SSLLoadingCerts: return "the system's certificates could not be loaded";
    case httplib::Error::SSLServerVerification: return "the server's certificate is not trusted";
    default: return httplib::to_string(e);
    }
}

} // namespace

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
        httplib::Request q;
        q.method = p.metoda;
        q.path = pod + p.cesta;
        if (!p.listok.empty()) q.set_header("Authorization", "Bearer " + p.listok);
        if (!p.typ.empty()) q.set_header("Content-Type", p.typ);
        q.body = p.telo;
        // An answer is read up to a bound: a server can't make the game hold
        // more than that, however much it sends.
        Odpoved o;
        bool privela = false;
        q.content_receiver = [&](const char *d, size_t n, uint64_t, uint64_t) {
            if (o.telo.size() + n > najviac_odpovede) return !(privela = true);
            o.telo.append(d, n);
            return true;
        };
        httplib::Result r = k->send(q);
        if (privela) {
            o = Odpoved{};
            o.chyba = "the answer is over " + std::to_string(najviac_odpovede) + " bytes";
        } else if (!r) {
            o.chyba = preco(r.error());
        } else {
            o.kod = r->status;
        }
        return o;
    };
}
