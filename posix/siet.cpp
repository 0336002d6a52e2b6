// SPDX-License-Identifier: MIT
#include "posix/siet.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "konzola/hlasky.h"
#include "posix/prijate.h"
#include "protokol/protokol.h"

namespace {

// A whole request, from its first byte sent to its answer's last: a server
// that trickles its answer can't hold the game longer.
constexpr auto lehota = std::chrono::seconds(sekund_poziadavky);
// The answer's status line and header, at most: its body has a bound of its
// own, and nothing else arrives on the connection while a request waits.
constexpr uint64_t najviac_hlavicky = 64 << 10;

// Ends a request that passes its deadline or whose answer grows past its
// bounds, by shutting the client's socket down from beside it.
struct Strazca {
    std::mutex m;
    std::condition_variable cv;
    bool hotovo = false;
    enum class Preco { nic, cas, velka } preco = Preco::nic;
};

// Why a request got no answer, for the person running the program.
std::string preco(httplib::Error e) {
    switch (e) {
    case httplib::Error::Connection: return hl("cannot connect to the server");
    case httplib::Error::ConnectionTimeout: return hl("no connection within 5 s");
    case httplib::Error::Read: return hl("no answer within 20 s, or the connection broke");
    case httplib::Error::Write: return hl("the request could not be sent");
    case httplib::Error::SSLConnection: return hl("the TLS connection failed");
    case httplib::Error::SSLLoadingCerts:
        return hl("the system's certificates could not be loaded");
    case httplib::Error::SSLServerVerification:
        return hl("the server's certificate is not trusted");
    default: return httplib::to_string(e);
    }
}

} // namespace

Siet http(const std::string &url, std::function<void(int64_t ms)> caka) {
    // The server's address, then any path it is served below.
    const size_t hostitel = url.find("://") + 3;
    const size_t lomka = url.find('/', hostitel);
    const std::string koren = url.substr(0, lomka);
    const std::string pod = lomka == std::string::npos ? "" : url.substr(lomka);
    auto k = std::make_shared<httplib::Client>(koren);
    // The connection's socket, and how many have been made: a new one may
    // take the old one's number, and must be counted from its own start.
    struct Zasuvka {
        std::atomic<int> fd{-1};
        std::atomic<uint64_t> kolko{0};
    };
    auto zasuvka = std::make_shared<Zasuvka>();
    k->set_socket_options([zasuvka](int fd) {
        httplib::default_socket_options(fd);
        zasuvka->fd.store(fd);
        zasuvka->kolko.fetch_add(1);
    });
    k->set_connection_timeout(sekund_spojenia, 0);
    k->set_read_timeout(sekund_poziadavky, 0);
    k->set_write_timeout(sekund_poziadavky, 0);
    k->set_follow_location(false);
    k->set_keep_alive(true);
    // A request goes out as the library writes it, head and body apart:
    // held back for the server's delayed ACK, each would wait 40 ms.
    k->set_tcp_nodelay(true);
    return [k, pod, zasuvka, caka](const Poziadavka &p) {
        httplib::Request q;
        q.method = p.metoda;
        q.path = pod + p.cesta;
        if (!p.listok.empty()) q.set_header("Authorization", "Bearer " + p.listok);
        if (!p.typ.empty()) q.set_header("Content-Type", p.typ);
        q.body = p.telo;
        // An answer is read up to a bound: a server can't make the game hold
        // more than that, however much it sends.
        Odozva o;
        bool privela = false;
        q.content_receiver = [&](const char *d, size_t n, uint64_t, uint64_t) {
            if (o.telo.size() + n > najviac_odpovede) return !(privela = true);
            o.telo.append(d, n);
            return true;
        };
        Strazca st;
        const auto zaciatok = std::chrono::steady_clock::now();
        std::thread strazca([&] {
            const auto koniec = zaciatok + lehota;
            auto dalsia = zaciatok + std::chrono::seconds(1); // the next whole second waited
            uint64_t spojenie = zasuvka->kolko.load();
            int fd = zasuvka->fd.load();
            uint64_t od = fd >= 0 ? prijate(fd) : 0;
            std::unique_lock z(st.m);
            while (!st.hotovo) {
                if (std::chrono::steady_clock::now() >= koniec) {
                    st.preco = Strazca::Preco::cas;
                } else if (const uint64_t teraz = zasuvka->kolko.load(); teraz != spojenie) {
                    spojenie = teraz; // a new connection: counted from its start
                    fd = zasuvka->fd.load();
                    od = 0;
                } else if (const uint64_t n = fd >= 0 ? prijate(fd) : 0;
                           n > od && n - od > najviac_hlavicky + najviac_odpovede) {
                    st.preco = Strazca::Preco::velka;
                }
                if (st.preco != Strazca::Preco::nic) {
                    k->stop();
                    break;
                }
                if (caka && std::chrono::steady_clock::now() >= dalsia) {
                    caka(p.uz_ms +
                         std::chrono::duration_cast<std::chrono::milliseconds>(dalsia - zaciatok)
                             .count());
                    dalsia += std::chrono::seconds(1);
                }
                st.cv.wait_for(z, std::chrono::milliseconds(5));
            }
        });
        httplib::Result r = k->send(q);
        {
            std::lock_guard z(st.m);
            st.hotovo = true;
        }
        st.cv.notify_one();
        strazca.join();
        o.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - zaciatok)
                   .count();
        const int64_t cakal = o.ms;
        if (st.preco == Strazca::Preco::cas) {
            o = Odozva{};
            o.ms = cakal;
            o.chyba = hl("no answer within 20 s");
        } else if (privela || st.preco == Strazca::Preco::velka) {
            o = Odozva{};
            o.ms = cakal;
            o.chyba = hlaska("the answer is over %zu bytes", static_cast<size_t>(najviac_odpovede));
        } else if (!r) {
            o.chyba = preco(r.error());
        } else {
            o.kod = r->status;
        }
        return o;
    };
}

Prudy prudy(const std::string &url) {
    const size_t hostitel = url.find("://") + 3;
    const size_t lomka = url.find('/', hostitel);
    const std::string koren = url.substr(0, lomka);
    const std::string pod = lomka == std::string::npos ? "" : url.substr(lomka);
    return [koren, pod](const std::string &cesta) -> Kusy {
        // The stream read by a thread of its own into a queue; the thread
        // ends with the last holder of the queue, which stops the client.
        struct Tok {
            httplib::Client k;
            std::mutex m;
            std::condition_variable cv;
            std::string kusy, chyba;
            bool koniec = false, dost = false, hlava = false;
            std::atomic<int> fd{-1};
            std::thread t, strazca;
            explicit Tok(const std::string &koren) : k(koren) {}
            ~Tok() {
                {
                    std::lock_guard z(m);
                    dost = true;
                }
                cv.notify_all();
                k.stop();
                if (t.joinable()) t.join();
                if (strazca.joinable()) strazca.join();
            }
        };
        auto tok = std::make_shared<Tok>(koren);
        tok->k.set_connection_timeout(sekund_spojenia, 0);
        // The server says something every 15 s, however quiet the game.
        tok->k.set_read_timeout(3 * sekund_poziadavky, 0);
        tok->k.set_follow_location(false);
        tok->k.set_socket_options([raw = tok.get()](int fd) {
            httplib::default_socket_options(fd);
            raw->fd.store(fd);
        });
        // The stream's head has the bound of every answer's, and its
        // deadline: a server can't hold the follower with header lines.
        tok->strazca = std::thread([raw = tok.get()] {
            const auto koniec = std::chrono::steady_clock::now() + lehota;
            std::unique_lock z(raw->m);
            while (!raw->hlava && !raw->koniec && !raw->dost) {
                const int fd = raw->fd.load();
                const bool velka = fd >= 0 && prijate(fd) > najviac_hlavicky;
                if (velka || std::chrono::steady_clock::now() >= koniec) {
                    raw->chyba = velka ? hlaska("the stream's head is over %zu bytes",
                                                static_cast<size_t>(najviac_hlavicky))
                                       : hl("no answer within 20 s");
                    raw->k.stop();
                    break;
                }
                raw->cv.wait_for(z, std::chrono::milliseconds(5));
            }
        });
        tok->t = std::thread([raw = tok.get(), cesta = pod + cesta] {
            const auto zaciatok = std::chrono::steady_clock::now();
            auto r = raw->k.Get(
                cesta,
                [raw](const httplib::Response &res) {
                    std::lock_guard z(raw->m);
                    raw->hlava = true;
                    if (res.status == 200) return true;
                    raw->chyba = "HTTP " + std::to_string(res.status);
                    return false;
                },
                [raw](const char *d, size_t n) {
                    // What the game has not taken yet is bounded: the
                    // stream waits for it.
                    std::unique_lock z(raw->m);
                    raw->cv.wait(z, [&] {
                        return raw->dost || raw->kusy.empty() ||
                               raw->kusy.size() + n <= najviac_odpovede;
                    });
                    if (raw->dost) return false;
                    raw->kusy.append(d, n);
                    raw->cv.notify_all();
                    return true;
                });
            std::unique_lock z(raw->m);
            if (!r && raw->chyba.empty()) raw->chyba = preco(r.error());
            // A stream that could not be had is told so a second after it
            // was asked for at the soonest: its follower tries again at a pace.
            raw->cv.wait_until(z, zaciatok + std::chrono::seconds(1), [&] { return raw->dost; });
            raw->koniec = true;
            raw->cv.notify_all();
        });
        return [tok](std::string &kus, std::string &chyba) {
            std::unique_lock z(tok->m);
            tok->cv.wait(z, [&] { return !tok->kusy.empty() || tok->koniec; });
            if (!tok->kusy.empty()) {
                kus.swap(tok->kusy);
                tok->kusy.clear();
                tok->cv.notify_all();
                return true;
            }
            chyba = tok->chyba.empty() ? hl("the stream ended") : tok->chyba;
            return false;
        };
    };
}
