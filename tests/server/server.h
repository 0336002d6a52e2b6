// SPDX-License-Identifier: MIT
// What the tests of vandrola-server as a process share: a server of its own
// on 127.0.0.1 and a free port, its clients, the databases it runs on (SQLite,
// and the PostgreSQL VANDROLA_PG names), and the helpers of each concern.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "konzola/text.h"
#include "nahravka/nahravka.h"
#include "tests/spolocne/hrac.h"
#include "tests/spolocne/proces.h"

using json = nlohmann::json;

inline void fs_mkdir(const std::string &cesta) {
    ASSERT_EQ(mkdir(cesta.c_str(), 0755), 0);
}

// A server of its own, and a client for it.
struct Server {
    std::unique_ptr<Proces> p;
    int port = 0;
    explicit Server(const std::string &db, std::vector<std::string> volby = {"--rate", "0"},
                    std::vector<std::string> prostredie = {},
                    std::optional<long long> cas = std::nullopt) {
        Spustenie s;
        s.prostredie = std::move(prostredie);
        s.cas = cas; // its wall clock fixed
        s.argv = {SERVER, "--listen", "127.0.0.1:0", "--db", db};
        s.argv.insert(s.argv.end(), volby.begin(), volby.end());
        p = std::make_unique<Proces>(s);
        if (!p->cakaj("listening on 127.0.0.1:", 20, true)) return;
        p->cakaj("\n", 5, true);
        const size_t i = p->chybovy.find("127.0.0.1:") + 10;
        port = std::stoi(p->chybovy.substr(i));
    }
    httplib::Client klient() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30, 0);
        return c;
    }
};

inline Nahrata zahraj_nahraj(uint32_t seed, const std::string &meno = "Automat") {
    return nahraj_hru(seed, meno);
}

inline json telo(const httplib::Result &r) {
    return r ? json::parse(r->body, nullptr, false) : json();
}

struct Listok {
    std::string id;
    uint32_t seed = 0;
};

inline Listok novy(httplib::Client &c) {
    auto r = c.Post("/api/v1/hry", "", "application/json");
    EXPECT_TRUE(r && r->status == 201);
    json j = telo(r);
    return {j.value("listok", ""), j.value("seed", 0u)};
}

inline httplib::Result podaj(httplib::Client &c, const std::string &listok,
                             const std::string &nahravka) {
    return c.Post("/api/v1/vysledky", json{{"listok", listok}, {"nahravka", nahravka}}.dump(),
                  "application/json");
}

inline int kod(const httplib::Result &r) {
    return r ? r->status : -1;
}

// A statement on PostgreSQL at `spojenie`; false when it failed.
inline bool sql(const std::string &spojenie, const std::string &prikaz) {
    PGconn *c = PQconnectdb(spojenie.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult *r = PQexec(c, prikaz.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    PQfinish(c);
    return ok;
}

// The tests run on SQLite, and on the PostgreSQL `.ci/run` starts (its
// connection string in VANDROLA_PG), each with a database of its own.
struct Databazy : ::testing::TestWithParam<std::string> {
    Adresar dir;
    std::string nova() {
        static int pocet = 0;
        if (GetParam() == "sqlite") return dir.cesta + "/v" + std::to_string(++pocet) + ".db";
        const char *pg = std::getenv("VANDROLA_PG");
        const std::string zaklad = pg;
        const std::string meno =
            "vandrola_" + std::to_string(getpid()) + "_" + std::to_string(++pocet);
        EXPECT_TRUE(sql(zaklad, "DROP DATABASE IF EXISTS " + meno));
        EXPECT_TRUE(sql(zaklad, "CREATE DATABASE " + meno));
        const size_t i = zaklad.find("///") + 3, j = zaklad.find('?', i);
        return zaklad.substr(0, i) + meno + zaklad.substr(j);
    }
    void SetUp() override {
        if (GetParam() == "postgres" && !std::getenv("VANDROLA_PG"))
            GTEST_SKIP()
                << "no PostgreSQL: VANDROLA_PG is not set (.ci/run starts one and sets it)";
    }
};

// Several servers share PostgreSQL, not SQLite.
struct Zdielana : Databazy {};

// Between the server and PostgreSQL: a proxy on a Unix socket of its own
// that, when asked, swallows the answer to a submission's statement once it
// has committed (the database's ReadyForQuery after "SELECT 1") and breaks
// that connection, as a restart does, and refuses new connections while
// `odmietaj` is set.
struct Prerusovac {
    std::string cesta;
    int pocuva = -1;
    std::atomic<int> zhod{0};
    std::atomic<bool> odmietaj{false}, koniec{false};
    std::thread t;
    Prerusovac(const std::string &dir, const std::string &ciel) {
        cesta = dir + "/.s.PGSQL.5432";
        pocuva = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", cesta.c_str());
        if (bind(pocuva, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(pocuva, 64) != 0)
            ADD_FAILURE() << "proxy: " << std::strerror(errno);
        t = std::thread([this, ciel] { slucka(ciel); });
    }
    ~Prerusovac() {
        koniec = true;
        t.join();
        close(pocuva);
    }
    struct Par {
        int k, s;             // the client's side, the database's
        bool sleduj = false;  // a submission's statement went by
        std::string zadrzane; // the database's answer, held until it is whole
    };
    void slucka(const std::string &ciel) {
        std::vector<Par> p;
        auto zavri = [](Par &x) {
            close(x.k);
            close(x.s);
            x.k = x.s = -1;
        };
        while (!koniec) {
            std::vector<pollfd> f{{pocuva, POLLIN, 0}};
            for (const Par &x : p) {
                f.push_back({x.k, POLLIN, 0});
                f.push_back({x.s, POLLIN, 0});
            }
            if (poll(f.data(), f.size(), 50) <= 0) continue;
            if (f[0].revents & POLLIN) {
                const int k = accept4(pocuva, nullptr, nullptr, SOCK_CLOEXEC);
                if (k >= 0 && odmietaj) {
                    close(k);
                } else if (k >= 0) {
                    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_un a{};
                    a.sun_family = AF_UNIX;
                    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", ciel.c_str());
                    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                        p.push_back({k, s, false, {}});
                    } else {
                        close(k);
                        close(s);
                    }
                }
            }
            for (size_t i = 0; i < p.size() && 2 * i + 2 < f.size(); ++i) {
                Par &x = p[i];
                char b[65536];
                if (f[2 * i + 1].revents & (POLLIN | POLLHUP)) { // from the server
                    const ssize_t r = read(x.k, b, sizeof b);
                    if (r <= 0) {
                        zavri(x);
                        continue;
                    }
                    if (std::string_view(b, static_cast<size_t>(r)).find("uloz") !=
                        std::string_view::npos)
                        x.sleduj = true;
                    (void)!write(x.s, b, static_cast<size_t>(r));
                }
                if (f[2 * i + 2].revents & (POLLIN | POLLHUP)) { // from the database
                    const ssize_t r = read(x.s, b, sizeof b);
                    if (r <= 0) {
                        zavri(x);
                        continue;
                    }
                    if (!x.sleduj) {
                        (void)!write(x.k, b, static_cast<size_t>(r));
                        continue;
                    }
                    x.zadrzane.append(b, static_cast<size_t>(r));
                    const size_t hotovo = x.zadrzane.find(std::string("Z\0\0\0\x05", 5));
                    if (hotovo == std::string::npos || hotovo + 6 > x.zadrzane.size()) continue;
                    if (x.zadrzane.find(std::string("SELECT 1\0", 9)) < hotovo && zhod > 0) {
                        --zhod;
                        zavri(x);
                        continue;
                    }
                    (void)!write(x.k, x.zadrzane.data(), x.zadrzane.size());
                    x.zadrzane.clear();
                    x.sleduj = false;
                }
            }
            std::erase_if(p, [](const Par &x) { return x.k < 0; });
        }
        for (Par &x : p) zavri(x);
    }
};

// The console game with --server in `dir` (no table of its own there),
// recording to `dir`/hra.vandrola: the server's seed read off the
// recording's head, and the scripted player's input for it typed. `ako`
// goes before the program (setpriv, to play as another user), `navyse`
// after its options.
struct Svetova {
    Skoncenie k;
    uint32_t seed = 0;
    std::string nahravka;
};

// The seed at the head of the recording `subor` a game is writing, once
// the head is whole (bounded: five seconds); none when it never is.
inline std::optional<uint32_t> seed_nahravky(const std::string &subor) {
    std::string n;
    for (int i = 0; i < 200 && n.find("\nterminal") == std::string::npos; ++i) {
        usleep(25000);
        n = obsah(subor);
    }
    const size_t i = n.find("seed ");
    if (i == std::string::npos) return std::nullopt;
    return static_cast<uint32_t>(std::stoul(n.substr(i + 5)));
}

inline Svetova hraj_so_serverom(const std::string &dir, const std::string &url,
                                const std::string &meno = "Svetovy",
                                std::vector<std::string> ako = {},
                                const std::vector<std::string> &navyse = {}) {
    Spustenie s;
    s.argv = std::move(ako);
    s.argv.insert(s.argv.end(), {PROGRAM, "--server", url, "--record", "hra.vandrola"});
    s.argv.insert(s.argv.end(), navyse.begin(), navyse.end());
    s.adresar = dir;
    unlink((dir + "/hra.vandrola").c_str()); // the last game's head is not this one's
    Proces p(s);
    Svetova h;
    const auto seed = seed_nahravky(dir + "/hra.vandrola");
    if (!seed) {
        h.k = p.dokonci();
        return h;
    }
    h.seed = *seed;
    p.pis(nahraj_hru(h.seed, meno).vstup);
    h.k = p.dokonci(30);
    h.nahravka = obsah(dir + "/hra.vandrola");
    return h;
}

// A connection to the server (from the loopback address `odkial`), a
// request written raw, and what came back until the server closed it (or
// 10 s passed).
inline std::string surovo(int port, const std::string &poziadavka, const std::string &odkial = "") {
    const int k = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in z{};
    z.sin_family = AF_INET;
    inet_pton(AF_INET, odkial.c_str(), &z.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string von;
    if ((odkial.empty() || bind(k, reinterpret_cast<sockaddr *>(&z), sizeof z) == 0) &&
        connect(k, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        (void)!send(k, poziadavka.data(), poziadavka.size(), MSG_NOSIGNAL);
        shutdown(k, SHUT_WR);
        char b[65536];
        for (pollfd f{k, POLLIN, 0}; poll(&f, 1, 10000) == 1;) {
            const ssize_t r = read(k, b, sizeof b);
            if (r <= 0) break;
            von.append(b, static_cast<size_t>(r));
        }
    }
    close(k);
    return von;
}

// A body sent chunked, `kolko` bytes of it in chunks of 64 KiB, while the
// answer is read beside it: the answer, and how much could be sent.
inline std::pair<std::string, size_t> po_kuskoch(int port, const std::string &cesta, size_t kolko) {
    const int k = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(k, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return {"", 0};
    std::string von;
    std::thread citac([&] {
        char b[4096];
        for (pollfd f{k, POLLIN, 0};
             von.find("\r\n\r\n") == std::string::npos && poll(&f, 1, 20000) == 1;) {
            const ssize_t r = read(k, b, sizeof b);
            if (r <= 0) break;
            von.append(b, static_cast<size_t>(r));
        }
    });
    const std::string h = "POST " + cesta +
                          " HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                          "Authorization: Bearer " +
                          std::string(32, 'a') + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    size_t poslane = 0;
    bool ok = send(k, h.data(), h.size(), MSG_NOSIGNAL) > 0;
    const std::string kus = "10000\r\n" + std::string(65536, 'x') + "\r\n";
    timeval t{5, 0};
    setsockopt(k, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    while (ok && poslane < kolko) {
        ok = send(k, kus.data(), kus.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kus.size());
        if (ok) poslane += 65536;
    }
    if (ok) (void)!send(k, "0\r\n\r\n", 5, MSG_NOSIGNAL);
    citac.join();
    close(k);
    return {von, poslane};
}

// A connection from a loopback address of its own, not yet connected.
inline int spoj_z(const std::string &odkial, int port) {
    const int k = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in z{};
    z.sin_family = AF_INET;
    inet_pton(AF_INET, odkial.c_str(), &z.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (k < 0 || bind(k, reinterpret_cast<sockaddr *>(&z), sizeof z) != 0 ||
        (connect(k, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 && errno != EINPROGRESS)) {
        if (k >= 0) close(k);
        return -1;
    }
    return k;
}

// A blocking connection to the server.
inline int spoj(int port) {
    const int k = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(k, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(k);
        return -1;
    }
    return k;
}

// Room for a few thousand connections in this process.
inline void viac_suborov() {
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
}

// A watcher of a live game over a raw connection (its request with the
// header lines `hlavicky`): every event until the game's end or 20 s, read
// by a thread of its own.
struct Sledovatel {
    std::thread t;
    std::string surove;
    std::atomic<bool> hotovo{false};
    Sledovatel(int port, int64_t id, int sekund = 20, std::string hlavicky = "") {
        t = std::thread([this, port, id, sekund, hlavicky] {
            const int k = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(k, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                const std::string q = "GET /api/v1/zive/" + std::to_string(id) +
                                      " HTTP/1.1\r\nHost: x\r\n" + hlavicky + "\r\n";
                (void)!send(k, q.data(), q.size(), MSG_NOSIGNAL);
                const auto do_ = std::chrono::steady_clock::now() + std::chrono::seconds(sekund);
                char b[4096];
                auto koniec = [this] { // the end event, whole, among the last bytes
                    const size_t i = surove.find("event: koniec",
                                                 surove.size() > 8192 ? surove.size() - 8192 : 0);
                    return i != std::string::npos && surove.find("\n\n", i) != std::string::npos;
                };
                for (pollfd f{k, POLLIN, 0}; !koniec() && std::chrono::steady_clock::now() < do_ &&
                                             poll(&f, 1, 200) >= 0;) {
                    if (!(f.revents & POLLIN)) continue;
                    const ssize_t r = read(k, b, sizeof b);
                    if (r <= 0) break;
                    surove.append(b, static_cast<size_t>(r));
                }
            }
            close(k);
            hotovo = true;
        });
    }
    ~Sledovatel() {
        if (t.joinable()) t.join();
    }
    // The recording its events carried, and the data of its end.
    std::pair<std::string, std::string> precitane() {
        if (t.joinable()) t.join();
        std::string n, koniec;
        const size_t telo = surove.find("\r\n\r\n");
        for (size_t i = telo == std::string::npos ? surove.size() : telo + 4; i < surove.size();) {
            size_t j = surove.find("\n\n", i);
            if (j == std::string::npos) j = surove.size();
            const std::string e = surove.substr(i, j - i);
            for (size_t r = 0; r < e.size();) {
                size_t s = e.find('\n', r);
                if (s == std::string::npos) s = e.size();
                const std::string riadok = e.substr(r, s - r);
                if (riadok.starts_with("data: ")) {
                    if (e.starts_with("event: koniec"))
                        koniec = riadok.substr(6);
                    else
                        n += riadok.substr(6) + "\n";
                }
                r = s + 1;
            }
            i = j + 2;
        }
        return {n, koniec};
    }
};

// A recording as its live game holds it: its header and reads, no table.
inline std::string zivo(const std::string &h) {
    std::string z;
    for (size_t i = 0; i < h.size();) {
        const size_t k = h.find('\n', i) + 1;
        const bool tabulka =
            std::string_view("tuz").find(h[i]) != std::string_view::npos && h[i + 1] == ' ';
        if (!tabulka) z += h.substr(i, k - i);
        i = k;
    }
    return z;
}

// A result's recording as the server stores it.
inline std::string ulozena(httplib::Client &c, int64_t id) {
    const auto r = c.Get("/api/v1/vysledky/" + std::to_string(id) + "/nahravka");
    return r && r->status == 200 ? r->body : std::string();
}

inline httplib::Result pripis(httplib::Client &c, const std::string &listok, size_t od,
                              const std::string &riadky) {
    return c.Post("/api/v1/zive?od=" + std::to_string(od), {{"Authorization", "Bearer " + listok}},
                  riadky, "text/plain");
}

// A console game for the world table in `hra` (made here), recording to
// hra.vandrola, given the first half of the scripted player's input for
// its seed and waited for until the server lists it at its second day or
// later: the process (none when it got no further), its recording's head,
// seed and input, where the half ends, and the server's listing of it.
struct ZivaKonzola {
    std::unique_ptr<Proces> p;
    std::string hlavicka, seed, vstup;
    size_t polovica = 0;
    json hra;
};
inline ZivaKonzola do_polovice(const Server &s, const std::string &hra) {
    ZivaKonzola z;
    fs_mkdir(hra);
    Spustenie sp;
    sp.argv = {PROGRAM, "--server", "http://127.0.0.1:" + std::to_string(s.port), "--record",
               "hra.vandrola"};
    sp.adresar = hra;
    auto p = std::make_unique<Proces>(sp);
    for (int i = 0; i < 200 && z.hlavicka.find("\nterminal") == std::string::npos; ++i) {
        usleep(25000); // bounded: five seconds for the ticket and the head
        z.hlavicka = obsah(hra + "/hra.vandrola");
    }
    const size_t i = z.hlavicka.find("seed ");
    if (i == std::string::npos) return z;
    z.seed = z.hlavicka.substr(i + 5, z.hlavicka.find('\n', i) - i - 5);
    z.vstup = nahraj_hru(static_cast<uint32_t>(std::stoul(z.seed))).vstup;
    z.polovica = z.vstup.find('\n', z.vstup.size() / 2) + 1;
    p->pis(z.vstup.substr(0, z.polovica));
    httplib::Client c = s.klient();
    for (int k = 0; k < 200; ++k) { // bounded: ten seconds for the first batches
        z.hra = telo(c.Get("/api/v1/zive"));
        if (z.hra["hry"].size() == 1 && z.hra["hry"][0]["den"].get<int64_t>() > 1) {
            z.p = std::move(p);
            break;
        }
        usleep(50000);
    }
    return z;
}

// A live game of the scripted player's begun through `c`: its ticket, its
// lines as a live game holds them, where its first batch and its half end,
// and its id (0: it was refused).
struct ZivaHra {
    Listok l;
    std::string h;
    size_t prva = 0, druha = 0;
    int64_t id = 0;
};
inline ZivaHra zacni_zivu(httplib::Client &c) {
    ZivaHra z;
    z.l = novy(c);
    z.h = zivo(zahraj_nahraj(z.l.seed).nahravka);
    z.prva = z.h.find('\n', z.h.find("\nv ") + 1) + 1;
    z.druha = z.h.find('\n', z.h.size() / 2) + 1;
    const auto r = pripis(c, z.l.id, 0, z.h.substr(0, z.prva));
    if (kod(r) == 200) z.id = telo(r)["id"];
    return z;
}

// Two megabytes of lines within the core's megabyte of input, in batches:
// the intro's Enter, nothing from the bank, then Enter after Enter, 4 KiB
// a read.
inline std::vector<std::string> dlha_hra(uint32_t seed) {
    std::vector<std::string> davky{hlavicka(seed, false) + "v 100 " + hex("\n0\n") + "\n"};
    for (int i = 0; i < 16; ++i) {
        std::string d;
        for (int j = 0; j < 15; ++j) d += "v 200 " + hex(std::string(4096, '\n')) + "\n";
        davky.push_back(d);
    }
    return davky;
}

// A client from `odkial` that asks for `cesta` and never reads, its
// kernel buffer small.
inline int necitajuci(const std::string &odkial, int port, const std::string &cesta) {
    const int k = spoj_z(odkial, port);
    const int malo = 4096;
    setsockopt(k, SOL_SOCKET, SO_RCVBUF, &malo, sizeof malo);
    const std::string q = "GET " + cesta + " HTTP/1.1\r\nHost: x\r\n\r\n";
    pollfd f{k, POLLOUT, 0};
    poll(&f, 1, 5000);
    return send(k, q.data(), q.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(q.size()) ? k : -1;
}

// The server's resident memory, in bytes.
inline int64_t pamat_procesu(pid_t pid) {
    const std::string s = obsah("/proc/" + std::to_string(pid) + "/status");
    const size_t i = s.find("VmRSS:");
    return i == std::string::npos ? 0 : std::stoll(s.substr(i + 6)) * 1024;
}

// A request from the loopback address `odkial`, its status and its body.
inline std::pair<int, json> z_adresy(int port, const std::string &odkial, const std::string &metoda,
                                     const std::string &cesta, const std::string &listok = "",
                                     const std::string &telo = "") {
    std::string q = metoda + " " + cesta + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (!listok.empty()) q += "Authorization: Bearer " + listok + "\r\n";
    q += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(telo.size()) + "\r\n\r\n" +
         telo;
    const std::string r = surovo(port, q, odkial);
    const size_t i = r.find("\r\n\r\n");
    if (r.size() < 12 || i == std::string::npos) return {0, json()};
    return {std::stoi(r.substr(9, 3)), json::parse(r.substr(i + 4), nullptr, false)};
}

// In a network namespace of its own, with four addresses of one IPv6
// network on its loopback: a server there, and 20 connections from each
// address. How many were told 503, or a negative number when the setting
// up failed.
inline int z_jednej_siete(const std::string &db) {
    if (unshare(CLONE_NEWNET) != 0) return -1;
    if (std::system("ip link set lo up && for i in 1 2 3 4; do"
                    " ip -6 addr add fd00:76::$i/64 dev lo nodad || exit 1; done") != 0)
        return -2;
    Spustenie sp;
    sp.argv = {SERVER, "--listen", "[fd00:76::1]:0", "--db", db, "--rate", "0"};
    Proces srv(sp);
    if (!srv.cakaj("listening on [fd00:76::1]:", 20, true) || !srv.cakaj("\n", 5, true)) return -3;
    const int port = std::stoi(srv.chybovy.substr(srv.chybovy.find("]:") + 2));
    std::vector<int> k;
    for (int a = 1; a <= 4; ++a)
        for (int i = 0; i < 20; ++i) {
            const int f = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in6 z{}, kam{};
            z.sin6_family = kam.sin6_family = AF_INET6;
            inet_pton(AF_INET6, ("fd00:76::" + std::to_string(a)).c_str(), &z.sin6_addr);
            inet_pton(AF_INET6, "fd00:76::1", &kam.sin6_addr);
            kam.sin6_port = htons(static_cast<uint16_t>(port));
            if (bind(f, reinterpret_cast<sockaddr *>(&z), sizeof z) != 0 ||
                connect(f, reinterpret_cast<sockaddr *>(&kam), sizeof kam) != 0)
                return -4;
            k.push_back(f);
        }
    int odmietnute = 0;
    for (int f : k) { // those over the cap are told at once; the rest wait idle
        char b[64] = {};
        pollfd p{f, POLLIN, 0};
        if (poll(&p, 1, 2000) == 1 && read(f, b, sizeof b - 1) > 0 &&
            std::string(b).starts_with("HTTP/1.1 503"))
            ++odmietnute;
        close(f);
    }
    return odmietnute;
}
