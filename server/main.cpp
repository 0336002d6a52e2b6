// SPDX-License-Identifier: MIT
// vandrola-server: the world top ten, which ranks only what a replay of
// the game's own code proves.
#include <getopt.h>
#include <malloc.h>
#include <signal.h>
#include <sys/socket.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "server/api.h"
#include "server/databaza.h"

namespace {

const char POMOC[] =
    "Usage: vandrola-server [OPTION]...\n"
    "The world top ten of Vandrola: hands out games, replays every submitted\n"
    "recording with the game's own code and ranks what the replay proves.\n"
    "\n"
    "      --listen HOST:PORT  where to listen (127.0.0.1:8080; port 0: any free one)\n"
    "      --db FILE.db        the SQLite database, created if missing (vandrola.db)\n"
    "      --db postgresql://...  a PostgreSQL database (a libpq connection string),\n"
    "                          which any number of servers may share\n"
    "      --web DIR           also serve the built page from DIR\n"
    "      --rate N            new games, and submissions, an address may ask a\n"
    "                          minute (60; 0: no limit)\n"
    "      --ticket-hours N    how long a ticket counts (24; 0: it has expired at once)\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 once stopped by SIGTERM or SIGINT, 1 when it could not start,\n"
    "2 for bad usage.\n";

int zle(const std::string &preco) {
    std::fprintf(stderr, "vandrola-server: %s\nTry 'vandrola-server --help'.\n", preco.c_str());
    return 2;
}

// A connection string as it may be shown: its password left out.
std::string bez_hesla(std::string s) {
    const size_t schema = s.find("://");
    if (schema == std::string::npos) return s;
    const size_t zavinac = s.find('@', schema), dvojbodka = s.find(':', schema + 3);
    if (zavinac != std::string::npos && dvojbodka != std::string::npos && dvojbodka < zavinac)
        s.replace(dvojbodka + 1, zavinac - dvojbodka - 1, "***");
    const size_t heslo = s.find("password=");
    if (heslo != std::string::npos) s.replace(heslo + 9, s.find('&', heslo) - heslo - 9, "***");
    return s;
}

bool cislo(const char *s, long long lo, long long hi, long long &von) {
    char *k = nullptr;
    errno = 0;
    von = std::strtoll(s, &k, 10);
    return *s >= '0' && *s <= '9' && *k == '\0' && errno == 0 && von >= lo && von <= hi;
}

} // namespace

int main(int argc, char *argv[]) {
    // Requests allocate and free a recording's worth each; handing that back
    // to the system every time would stop every core to flush its TLB.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    std::string hostitel = "127.0.0.1", db = "vandrola.db";
    long long port = 8080, rychlost = 60, hodiny = 24;
    Nastavenie n;
    const option dlhe[] = {{"listen", required_argument, nullptr, 'l'},
                           {"db", required_argument, nullptr, 'd'},
                           {"web", required_argument, nullptr, 'w'},
                           {"rate", required_argument, nullptr, 'r'},
                           {"ticket-hours", required_argument, nullptr, 't'},
                           {"help", no_argument, nullptr, 'h'},
                           {"version", no_argument, nullptr, 'V'},
                           {nullptr, 0, nullptr, 0}};
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "+:hV", dlhe, nullptr)) != -1;) {
        switch (c) {
        case 'l': {
            const std::string a = optarg;
            const size_t d = a.rfind(':');
            if (d == std::string::npos || d == 0 || !cislo(a.c_str() + d + 1, 0, 65535, port))
                return zle("--listen wants HOST:PORT, not '" + a + "'");
            hostitel = a.substr(0, d);
            break;
        }
        case 'd': db = optarg; break;
        case 'w': n.web = optarg; break;
        case 'r':
            if (!cislo(optarg, 0, 1000000, rychlost)) return zle("--rate wants 0 to 1000000");
            break;
        case 't':
            if (!cislo(optarg, 0, 24 * 365, hodiny)) return zle("--ticket-hours wants 0 to 8760");
            break;
        case 'h': return std::fputs(POMOC, stdout) == EOF || std::fflush(stdout) ? 1 : 0;
        case 'V':
            return std::fputs("vandrola-server " VANDROLA_VERZIA "\n", stdout) == EOF ||
                           std::fflush(stdout)
                       ? 1
                       : 0;
        case ':': return zle(std::string("option '") + argv[optind - 1] + "' wants an argument");
        default: return zle(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (optind < argc) return zle(std::string("unexpected argument '") + argv[optind] + "'");
    n.za_minutu = static_cast<int>(rychlost);
    n.platnost = hodiny * 3600;
    n.log = [](const std::string &riadok) {
        std::fprintf(stderr, "vandrola-server: %s\n", riadok.c_str());
    };

    // SIGTERM and SIGINT stop it, through a thread of its own.
    sigset_t signaly;
    sigemptyset(&signaly);
    sigaddset(&signaly, SIGTERM);
    sigaddset(&signaly, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signaly, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Databaza d;
    try {
        if (db.starts_with("postgresql://") || db.starts_with("postgres://")) {
#ifdef VANDROLA_POSTGRES
            d = postgres(db);
#else
            throw Vypadok("PostgreSQL is not built into this server");
#endif
        } else {
            d = sqlite(db);
        }
    } catch (const Vypadok &e) {
        std::fprintf(stderr, "vandrola-server: %s: %s\n", bez_hesla(db).c_str(), e.what());
        return 1;
    }
    httplib::Server s;
    s.set_payload_max_length(4 << 20); // a recording of the longest game the core plays
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);
    s.set_keep_alive_max_count(100000);
    s.set_tcp_nodelay(true); // an answer goes out whole, not held back for an ACK
    // A thread a connection: as many as the clients a server serves at once.
    s.new_task_queue = [] { return new httplib::ThreadPool(128); };
    // SO_REUSEADDR for a quick restart, but not the library's SO_REUSEPORT:
    // a port another server holds is a failed start, not a shared one.
    int zasuvka = -1;
    s.set_socket_options([&zasuvka](int fd) {
        int ano = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &ano, sizeof ano);
        zasuvka = fd;
    });
    api(s, d, n);
    const int p =
        port == 0
            ? s.bind_to_any_port(hostitel)
            : (s.bind_to_port(hostitel, static_cast<int>(port)) ? static_cast<int>(port) : -1);
    if (p < 0) {
        std::fprintf(stderr, "vandrola-server: %s:%lld: %s\n", hostitel.c_str(), port,
                     errno ? std::strerror(errno) : "cannot listen");
        return 1;
    }
    // The library listens with a backlog of 5, too few for clients that
    // connect at once: listen again, on the same socket, with the system's.
    if (zasuvka >= 0) ::listen(zasuvka, SOMAXCONN);
    std::fprintf(stderr, "vandrola-server: listening on %s:%d\n", hostitel.c_str(), p);
    std::thread zastav([&] {
        int sig = 0;
        sigwait(&signaly, &sig);
        s.stop();
    });
    // Tickets handed out and never played for are removed a day after they
    // expired (a late submission is told it expired, not that it is
    // unknown), at the start and then every ten minutes, a bounded batch at
    // a time: every page opened takes one, and none is kept for good.
    std::mutex m;
    std::condition_variable cv;
    bool koniec = false;
    std::thread upratovac([&] {
        std::unique_lock z(m);
        do {
            z.unlock();
            try {
                const int64_t pred = static_cast<int64_t>(std::time(nullptr)) - 24 * 3600;
                int64_t spolu = 0, r = 0;
                do {
                    r = d.uprac(pred, 10000);
                    spolu += r;
                } while (r == 10000);
                if (spolu > 0) n.log("removed " + std::to_string(spolu) + " expired tickets");
            } catch (const Vypadok &e) {
                n.log(std::string("expired tickets left for now: ") + e.what());
            }
            z.lock();
        } while (!cv.wait_for(z, std::chrono::minutes(10), [&] { return koniec; }));
    });
    const bool ok = s.listen_after_bind();
    if (!ok) pthread_kill(zastav.native_handle(), SIGTERM); // ends the waiting thread
    zastav.join();
    {
        std::lock_guard z(m);
        koniec = true;
    }
    cv.notify_all();
    upratovac.join();
    if (!ok) {
        std::fprintf(stderr, "vandrola-server: %s:%d: stopped serving\n", hostitel.c_str(), p);
        return 1;
    }
    return 0;
}
