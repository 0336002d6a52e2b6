// SPDX-License-Identifier: MIT
// A load on running score servers, for the README's figures (not a test):
// games played beforehand, then submitted by many clients at once, against
// the bare verification core on the same recordings and threads.
//
//   vandrola_zataz [--klienti N] [--hry N] [--dni OD-DO] [--jadra CPUS] [--json] [--pid PID]
//                  HOST:PORT...
//   vandrola_zataz --necinne N --pid PID HOST:PORT
//   vandrola_zataz --zive GAMES --divaci WATCHERS --pid PID HOST:PORT
//
// --jadra pins the bare core's threads to CPUS (as taskset -c takes them:
// 0-3,6), the cores the servers were started on, so that the two figures
// are of the same cores; the load itself should then run on others.
// --json submits in the JSON form rather than the recording as text.
// --dni keeps the tickets whose scripted journey takes OD to DO days (the
// length players play; the rest of the tickets are left to expire).
// --pid names the (one) server's process: its CPU time a submission, and
// how many of its cores it kept busy. After the closed load, the same mix
// players make (a ticket, and a game submitted) comes at a steady rate of
// a half and nine tenths of what the server can take of that mix: the
// latencies of each, counted from when each request was due.
// --necinne holds N connections open, each idle after one request (from
// loopback addresses 127.1.x.y, 32 an address), while one honest client
// plays games for three seconds: its latencies, and the server's (PID)
// memory before and while. It ends with the replay of the costliest
// recording the bounds allow against an honest one's, on the bare core.
// --zive plays GAMES live games, each adding a line a second for 20 s
// (16 threads of clients), while WATCHERS follow them (spread evenly, from
// loopback addresses 127.2.x.y, read on four threads): each line carries the time
// it was sent, so each watcher's arrival gives its delay; and the server's
// memory.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nahravka/nahravka.h"
#include "tests/spolocne/hrac.h"

using json = nlohmann::json;
using hodiny = std::chrono::steady_clock;

namespace {

struct Podanie {
    std::string listok, nahravka;
    uint32_t seed = 0;
    int64_t dni = 0;
};

// Takes the samples by value, so sorting leaves the caller's order alone. The index is p times the
// count, cut to a whole number: of 20 samples, 0.5 picks index 10 and 0.99 picks 19, the largest.
// The min keeps p = 1 inside the vector, and no samples give 0.
double percentil(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

// The resident memory of process `pid`, in MiB.
double pamat(int pid) {
    // Without --pid the number is 0, which has no such entry, so no line is read and the result is
    // 0.
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string r; std::getline(f, r);)
        if (r.rfind("VmRSS:", 0) == 0) return std::stod(r.substr(6)) / 1024;
    return 0;
}

double trvanie_ms(hodiny::time_point od) {
    return std::chrono::duration<double, std::milli>(hodiny::now() - od).count();
}

// A connection from loopback address `odkial` that has sent `ziadost`; -1
// when it could not be made.
int spoj(uint32_t odkial, const std::string &host, int port, const std::string &ziadost) {
    // Answers are left unread on the socket. A descriptor returned here belongs to the caller, who
    // closes it.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in z{};
    z.sin_family = AF_INET;
    z.sin_addr.s_addr = htonl(odkial);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // The host has to be a dotted IPv4 address, since inet_pton looks up no names.
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    // The order matters: bind before connect fixes the source address, with port 0 leaving the
    // port to the kernel. MSG_NOSIGNAL turns a connection already closed by the server into an
    // error here instead of a SIGPIPE that would end the whole run.
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&z), sizeof z) != 0 ||
        connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        send(s, ziadost.data(), ziadost.size(), MSG_NOSIGNAL) <= 0) {
        if (s >= 0) close(s);
        return -1;
    }
    return s;
}

// Opens all n connections first and only then collects their answers, so that they are held
// together while the honest client is timed. Returns 1 as soon as a connection or an honest
// request fails.
int necinne(const std::string &host, int port, int n, int pid) {
    // Each connection takes a descriptor, so the soft limit is raised to the hard one, which needs
    // no privilege.
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    const double pred = pamat(pid);
    std::vector<int> k;
    const std::string ziadost = "GET /api/v1/zdravie HTTP/1.1\r\nHost: x\r\n\r\n";
    const auto od = hodiny::now();
    for (int i = 0; i < n; ++i) {
        const int s = spoj(0x7f010000u + static_cast<uint32_t>(i / 32) + 1, host, port, ziadost);
        if (s < 0) {
            std::fprintf(stderr, "connection %d: %s\n", i, std::strerror(errno));
            return 1;
        }
        k.push_back(s);
    }
    int odpovedi = 0;
    for (int s : k) {
        char b[1024];
        pollfd f{s, POLLIN, 0};
        // An answer counts once some bytes of it arrive within five seconds; a close without data
        // gives a read of 0 and does not count.
        if (poll(&f, 1, 5000) == 1 && read(s, b, sizeof b) > 0) ++odpovedi;
    }
    const double otvorene = trvanie_ms(od);
    // One honest player, while all are open (they are closed after 5 s idle).
    httplib::Client c(host, port);
    // Keeping the connection spares the later requests a new handshake, so their times are those
    // of the request itself.
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    std::vector<double> casy;
    const auto koniec = hodiny::now() + std::chrono::seconds(3);
    // The time is looked at between games, so a game begun just before the end is still finished
    // and counted.
    while (hodiny::now() < koniec) {
        auto z = hodiny::now();
        auto t = c.Post("/api/v1/hry", "", "application/json");
        casy.push_back(trvanie_ms(z));
        if (!t || t->status != 201) return 1;
        json j = json::parse(t->body);
        // The game is played between the two timed requests, so its cost stays out of the
        // latencies.
        const std::string n = nahraj_hru(j["seed"].get<uint32_t>()).nahravka;
        z = hodiny::now();
        auto v = c.Post("/api/v1/vysledky",
                        {{"Authorization", "Bearer " + j["listok"].get<std::string>()}}, n,
                        "text/plain");
        // Ticket requests and submissions go into the same list, two samples a game, and the
        // percentiles are over both.
        casy.push_back(trvanie_ms(z));
        if (!v || v->status != 201) return 1;
    }
    // Read before the loop below closes the connections, or it would not show what holding them
    // costs.
    const double pocas = pamat(pid);
    int otvorenych = 0;
    for (int s : k) {
        pollfd f{s, POLLIN, 0};
        char b[1];
        // Nothing to poll means open and silent. If something is pending, a peek tells unread data
        // (above 0, still open) from the server's close (0) or an error (-1), without blocking.
        otvorenych += poll(&f, 1, 0) == 0 || recv(s, b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        close(s);
    }
    std::printf("%d connections opened and answered (%d answers) in %.0f ms, %d still open after"
                " the honest player; server memory %.1f MiB before, %.1f MiB with them open\n",
                n, odpovedi, otvorene, otvorenych, pred, pocas);
    std::printf("honest requests meanwhile: %zu, p50 %.2f ms, p99 %.2f ms\n", casy.size(),
                percentil(casy, 0.5), percentil(casy, 0.99));

    // The costliest recording the bounds allow against an honest game.
    const std::string drahy = "\n0\n" + std::string(strop_bajtov - 3, '\n');
    const Nahrata h = nahraj_hru(1009);
    std::vector<double> d, p;
    // The two replays take turns, so a change in the machine's load falls on both. Both use seed
    // 1009, and the costly input is exactly strop_bajtov long: three bytes and then strop_bajtov -
    // 3 newlines.
    for (int i = 0; i < 20; ++i) {
        auto z = hodiny::now();
        over(1009, drahy);
        d.push_back(trvanie_ms(z));
        z = hodiny::now();
        over(1009, h.vstup);
        p.push_back(trvanie_ms(z));
    }
    std::printf(
        "replay: the costliest recording %.1f ms, an honest %lld-day game %.2f ms (median of"
        " 20)\n",
        percentil(d, 0.5), static_cast<long long>(h.dni), percentil(p, 0.5));
    return 0;
}

// Milliseconds of the steady clock, not the time of day. They can be compared because the threads
// that send and the thread that reads are in this one process.
int64_t ms_teraz() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(hodiny::now().time_since_epoch())
        .count();
}

int zive(const std::string &host, int port, int hier, int divakov, int pid) {
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    const double pred = pamat(pid);
    // The games begun: a ticket each, its head and the intro's Enter.
    struct Ziva {
        std::string listok;
        int64_t id = 0;
        size_t dlzka = 0;
    };
    std::vector<Ziva> z(static_cast<size_t>(hier));
    {
        httplib::Client c(host, port);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        for (Ziva &x : z) {
            auto t = c.Post("/api/v1/hry", "", "application/json");
            if (!t || t->status != 201) return 1;
            const json j = json::parse(t->body);
            x.listok = j["listok"];
            const std::string prve = hlavicka(j["seed"].get<uint32_t>(), false) + "v 0 0a\n";
            auto p = c.Post("/api/v1/zive?od=0", {{"Authorization", "Bearer " + x.listok}}, prve,
                            "text/plain");
            if (!p || p->status != 200) return 1;
            x.id = json::parse(p->body)["id"];
            x.dlzka = prve.size();
        }
    }
    // The watchers, spread over the games, on one poll loop.
    std::vector<int> k;
    for (int i = 0; i < divakov; ++i) {
        const std::string q = "GET /api/v1/zive/" +
                              std::to_string(z[static_cast<size_t>(i) % z.size()].id) +
                              " HTTP/1.1\r\nHost: x\r\n\r\n";
        const int s = spoj(0x7f020000u + static_cast<uint32_t>(i / 32) + 1, host, port, q);
        if (s < 0) {
            std::fprintf(stderr, "watcher %d: %s\n", i, std::strerror(errno));
            return 1;
        }
        k.push_back(s);
    }
    // Read on four threads (epoll), so that the watchers' own reading is not
    // what the delays measure.
    std::atomic<bool> dost{false};
    std::vector<double> oneskorenia;
    std::mutex om;
    std::vector<std::thread> citaci;
    for (size_t r = 0; r < 4; ++r)
        citaci.emplace_back([&, r] {
            const int ep = epoll_create1(EPOLL_CLOEXEC);
            std::vector<std::string> zvysky(k.size());
            for (size_t i = r; i < k.size(); i += 4) {
                epoll_event e{};
                e.events = EPOLLIN;
                e.data.u64 = i;
                epoll_ctl(ep, EPOLL_CTL_ADD, k[i], &e);
            }
            std::vector<double> moje;
            std::vector<epoll_event> ee(1024);
            char b[65536];
            while (!dost) {
                const int n = epoll_wait(ep, ee.data(), static_cast<int>(ee.size()), 100);
                const int64_t teraz = ms_teraz();
                for (int j = 0; j < n; ++j) {
                    const size_t i = ee[static_cast<size_t>(j)].data.u64;
                    const ssize_t m = read(k[i], b, sizeof b);
                    if (m <= 0) {
                        epoll_ctl(ep, EPOLL_CTL_DEL, k[i], nullptr);
                        continue;
                    }
                    std::string &zv = zvysky[i];
                    zv.append(b, static_cast<size_t>(m));
                    // Each line added live says when it was sent.
                    for (size_t p; (p = zv.find("data: v ")) != std::string::npos;) {
                        const size_t e = zv.find('\n', p);
                        if (e == std::string::npos) break;
                        const long long kedy = std::atoll(zv.c_str() + p + 8);
                        if (kedy > 1000) moje.push_back(static_cast<double>(teraz - kedy));
                        zv.erase(0, e + 1);
                    }
                    if (zv.size() > 4096) zv.erase(0, zv.size() - 4096);
                }
            }
            close(ep);
            std::lock_guard g(om);
            oneskorenia.insert(oneskorenia.end(), moje.begin(), moje.end());
        });
    std::this_thread::sleep_for(std::chrono::seconds(2)); // every watcher in
    // A line a second for each game, from 16 threads.
    std::vector<std::thread> t;
    std::mutex m;
    std::vector<double> pripisy;
    std::atomic<int> zle{0};
    for (int v = 0; v < 16; ++v)
        t.emplace_back([&, v] {
            httplib::Client c(host, port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            std::vector<double> moje;
            const auto zaciatok = hodiny::now();
            for (int sekunda = 0; sekunda < 20; ++sekunda) {
                for (size_t i = static_cast<size_t>(v); i < z.size(); i += 16) {
                    const std::string riadok = "v " + std::to_string(ms_teraz()) + " 0a\n";
                    const auto od = hodiny::now();
                    auto p =
                        c.Post("/api/v1/zive?od=" + std::to_string(z[i].dlzka),
                               {{"Authorization", "Bearer " + z[i].listok}}, riadok, "text/plain");
                    moje.push_back(trvanie_ms(od));
                    if (!p || p->status != 200)
                        ++zle;
                    else
                        z[i].dlzka += riadok.size();
                }
                std::this_thread::sleep_until(zaciatok + std::chrono::seconds(sekunda + 1));
            }
            std::lock_guard zz(m);
            pripisy.insert(pripisy.end(), moje.begin(), moje.end());
        });
    for (auto &x : t) x.join();
    const double pocas = pamat(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    dost = true;
    for (auto &c : citaci) c.join();
    for (int s : k) close(s);
    std::printf("%d live games a line a second for 20 s, %d watchers: server memory %.1f MiB"
                " before, %.1f MiB while; %zu batches, p50 %.2f ms, p99 %.2f ms, %d refused\n",
                hier, divakov, pred, pocas, pripisy.size(), percentil(pripisy, 0.5),
                percentil(pripisy, 0.99), zle.load());
    std::printf("a line's arrival at its watchers: %zu arrivals, p50 %.1f ms, p99 %.1f ms\n",
                oneskorenia.size(), percentil(oneskorenia, 0.5), percentil(oneskorenia, 0.99));
    return zle ? 1 : 0;
}

// The CPU seconds process `pid` has used (0 without one).
double cpu_sekund(int pid) {
    if (pid <= 0) return 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string r;
    std::getline(f, r);
    // The fields after the command's name, which may hold blanks: utime
    // and stime are the 14th and 15th of the line.
    std::istringstream z(r.substr(r.rfind(')') + 2));
    std::string x;
    double ut = 0, st = 0;
    for (int i = 3; i <= 15 && z >> x; ++i) {
        if (i == 14) ut = std::stod(x);
        if (i == 15) st = std::stod(x);
    }
    return (ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

using Server = std::pair<std::string, int>;

struct Volby {
    int klienti = 64, pocet = 2000, pid = 0;
    int64_t dni_od = 0, dni_do = INT64_MAX;
    bool json_podanie = false;
    std::vector<Server> servery;
};

// Games to submit: tickets taken by `klienti` clients, each played by the
// scripted player, kept while its journey is of the length asked, until
// there are `kolko`. The tickets a second of the first round, if asked.
std::vector<Podanie> hry_na(const Volby &v, size_t kolko, double *listkov = nullptr) {
    std::vector<Podanie> hry;
    std::mutex m;
    std::atomic<bool> bez{false};
    for (int kolo = 0; hry.size() < kolko && !bez; ++kolo) {
        std::vector<Podanie> nove(kolko - hry.size());
        std::atomic<size_t> dalsia{0};
        std::vector<std::thread> t;
        auto od = hodiny::now();
        for (int k = 0; k < v.klienti; ++k)
            t.emplace_back([&, k] {
                const auto &[host, port] = v.servery[static_cast<size_t>(k) % v.servery.size()];
                httplib::Client c(host, port);
                c.set_keep_alive(true);
                c.set_tcp_nodelay(true);
                for (size_t i; (i = dalsia++) < nove.size();) {
                    auto r = c.Post("/api/v1/hry", "", "application/json");
                    if (!r || r->status != 201) {
                        if (!bez.exchange(true))
                            std::fprintf(stderr, "no ticket: %d\n", r ? r->status : -1);
                        return;
                    }
                    json j = json::parse(r->body);
                    nove[i].listok = j["listok"];
                    nove[i].seed = j["seed"];
                }
            });
        for (auto &x : t) x.join();
        t.clear();
        if (listkov && kolo == 0)
            *listkov = static_cast<double>(nove.size()) /
                       std::chrono::duration<double>(hodiny::now() - od).count();
        dalsia = 0;
        for (int k = 0; k < v.klienti; ++k)
            t.emplace_back([&] {
                for (size_t i; (i = dalsia++) < nove.size();) {
                    const Nahrata n = nahraj_hru(nove[i].seed);
                    if (n.dni < v.dni_od || n.dni > v.dni_do) continue;
                    std::lock_guard z(m);
                    if (hry.size() < kolko)
                        hry.push_back({nove[i].listok, n.nahravka, nove[i].seed, n.dni});
                }
            });
        for (auto &x : t) x.join();
        if (kolo > 1000) break; // no seed gives such journeys
    }
    if (bez || hry.size() < kolko) {
        if (!bez) std::fprintf(stderr, "too few journeys of that length\n");
        return {};
    }
    return hry;
}

// One submission on `c`: its status (-1 when no answer came).
int posli(httplib::Client &c, const Podanie &h, bool json_podanie) {
    auto r = json_podanie ? c.Post("/api/v1/vysledky",
                                   json{{"listok", h.listok}, {"nahravka", h.nahravka}}.dump(),
                                   "application/json")
                          : c.Post("/api/v1/vysledky", {{"Authorization", "Bearer " + h.listok}},
                                   h.nahravka, "text/plain");
    if (r && r->status != 201) {
        static std::atomic<int> zle{0};
        if (++zle < 4) std::fprintf(stderr, "refused: %d %s\n", r->status, r->body.c_str());
    }
    return r ? r->status : -1;
}

// Players coming at `za_sekundu` a second for `sekund`: each takes a
// ticket and submits a game played before. Each latency counts from when
// its request was due, so that a server falling behind shows as one.
struct Pravidelne {
    std::vector<double> listky, podania;
    int zle = 0;
    double za_sekundu = 0; // as they came
};
Pravidelne pravidelne(const Volby &v, const std::vector<Podanie> &hry, double za_sekundu) {
    Pravidelne p;
    std::mutex m;
    std::atomic<size_t> dalsia{0};
    std::atomic<int> zle{0};
    std::vector<std::thread> t;
    const auto zaciatok = hodiny::now() + std::chrono::milliseconds(100);
    // Clients enough that none is late for want of one.
    for (int k = 0; k < (za_sekundu > 0 ? 4 : 1) * v.klienti; ++k)
        t.emplace_back([&, k] {
            const auto &[host, port] = v.servery[static_cast<size_t>(k) % v.servery.size()];
            httplib::Client c(host, port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(60, 0);
            std::vector<double> l, s;
            for (size_t i; (i = dalsia++) < hry.size();) {
                // At once, when no rate is set: how many the server can take.
                const auto kedy = za_sekundu > 0
                                      ? zaciatok + std::chrono::duration_cast<hodiny::duration>(
                                                       std::chrono::duration<double>(
                                                           static_cast<double>(i) / za_sekundu))
                                      : hodiny::now();
                std::this_thread::sleep_until(kedy);
                auto r = c.Post("/api/v1/hry", "", "application/json");
                l.push_back(trvanie_ms(kedy));
                if (!r || r->status != 201) ++zle;
                const auto z = hodiny::now();
                if (posli(c, hry[i], v.json_podanie) != 201) ++zle;
                s.push_back(trvanie_ms(z));
            }
            std::lock_guard g(m);
            p.listky.insert(p.listky.end(), l.begin(), l.end());
            p.podania.insert(p.podania.end(), s.begin(), s.end());
        });
    for (auto &x : t) x.join();
    p.zle = zle;
    p.za_sekundu = static_cast<double>(hry.size()) /
                   std::chrono::duration<double>(hodiny::now() - zaciatok).count();
    return p;
}

} // namespace

int main(int argc, char *argv[]) {
    Volby v;
    int pripnute = 0, n_necinnych = 0, n_zivych = 0, n_divakov = 0;
    cpu_set_t jadra;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--klienti" && i + 1 < argc) {
            v.klienti = std::stoi(argv[++i]);
        } else if (a == "--hry" && i + 1 < argc) {
            v.pocet = std::stoi(argv[++i]);
        } else if (a == "--dni" && i + 1 < argc) {
            const std::string d = argv[++i];
            v.dni_od = std::stoll(d);
            v.dni_do = d.find('-') == std::string::npos ? INT64_MAX
                                                        : std::stoll(d.substr(d.find('-') + 1));
        } else if (a == "--necinne" && i + 1 < argc) {
            n_necinnych = std::stoi(argv[++i]);
        } else if (a == "--zive" && i + 1 < argc) {
            n_zivych = std::stoi(argv[++i]);
        } else if (a == "--divaci" && i + 1 < argc) {
            n_divakov = std::stoi(argv[++i]);
        } else if (a == "--pid" && i + 1 < argc) {
            v.pid = std::stoi(argv[++i]);
        } else if (a == "--json") {
            v.json_podanie = true;
        } else if (a == "--jadra" && i + 1 < argc) {
            CPU_ZERO(&jadra);
            std::string z = argv[++i];
            for (size_t o = 0; o < z.size();) {
                size_t k = z.find(',', o);
                if (k == std::string::npos) k = z.size();
                const std::string r = z.substr(o, k - o);
                const size_t p = r.find('-');
                const int od = std::stoi(r),
                          po = p == std::string::npos ? od : std::stoi(r.substr(p + 1));
                for (int c = od; c <= po; ++c) CPU_SET(c, &jadra);
                o = k + 1;
                ++pripnute;
            }
        } else {
            const size_t d = a.rfind(':');
            v.servery.push_back({a.substr(0, d), std::stoi(a.substr(d + 1))});
        }
    }
    if (v.servery.empty()) {
        std::fprintf(stderr, "usage: vandrola_zataz [--klienti N] [--hry N] [--dni OD-DO]"
                             " [--jadra CPUS] [--json] [--pid PID] HOST:PORT...\n");
        return 2;
    }
    const auto &[host0, port0] = v.servery[0];
    if (n_zivych > 0) return zive(host0, port0, n_zivych, n_divakov, v.pid);
    if (n_necinnych > 0) return necinne(host0, port0, n_necinnych, v.pid);
    double listkov = 0;
    const std::vector<Podanie> hry = hry_na(v, static_cast<size_t>(v.pocet), &listkov);
    if (hry.empty()) return 1;
    double dni = 0, bajtov = 0;
    for (const Podanie &h : hry) {
        dni += static_cast<double>(h.dni);
        bajtov += static_cast<double>(h.nahravka.size());
    }
    std::atomic<size_t> dalsia{0};
    std::vector<std::thread> t;

    // The bare core, on the same recordings and threads.
    auto od = hodiny::now();
    for (int k = 0; k < v.klienti; ++k)
        t.emplace_back([&] {
            if (pripnute) sched_setaffinity(0, sizeof jadra, &jadra);
            for (size_t i; (i = dalsia++) < hry.size();) {
                Citanie c = precitaj(hry[i].nahravka);
                std::string vstup;
                for (const Vstup &x : c.n->vstupy) vstup += x.bajty;
                over(hry[i].seed, vstup);
            }
        });
    for (auto &x : t) x.join();
    t.clear();
    const double jadro_s = std::chrono::duration<double>(hodiny::now() - od).count();
    const double jadro = static_cast<double>(hry.size()) / jadro_s;

    // The servers, each client on one of them.
    dalsia = 0;
    std::mutex m;
    std::vector<double> casy;
    std::atomic<int> zle{0};
    const double cpu_pred = cpu_sekund(v.pid);
    od = hodiny::now();
    for (int k = 0; k < v.klienti; ++k)
        t.emplace_back([&, k] {
            const auto &[host, port] = v.servery[static_cast<size_t>(k) % v.servery.size()];
            httplib::Client c(host, port);
            c.set_read_timeout(60, 0);
            c.set_tcp_nodelay(true);
            c.set_keep_alive(true);
            std::vector<double> moje;
            for (size_t i; (i = dalsia++) < hry.size();) {
                const auto z = hodiny::now();
                if (posli(c, hry[i], v.json_podanie) != 201) ++zle;
                moje.push_back(trvanie_ms(z));
            }
            std::lock_guard l(m);
            casy.insert(casy.end(), moje.begin(), moje.end());
        });
    for (auto &x : t) x.join();
    const double server_s = std::chrono::duration<double>(hodiny::now() - od).count();
    const double cpu = cpu_sekund(v.pid) - cpu_pred;
    const double server = static_cast<double>(hry.size()) / server_s;
    std::printf("%.0f tickets/s\n", listkov);
    std::printf("journeys: %.0f days, %.1f KB a recording on average\n",
                dni / static_cast<double>(hry.size()),
                bajtov / static_cast<double>(hry.size()) / 1000);
    if (v.pid)
        std::printf("server CPU: %.0f us a submission, %.2f cores busy\n",
                    cpu / static_cast<double>(hry.size()) * 1e6, cpu / server_s);
    // The steady mix, only where there is one server to say it of, at
    // fractions of what it takes of the mix as fast as it can.
    double mix = 0;
    if (v.pid && zle == 0) {
        const std::vector<Podanie> dalsie = hry_na(v, hry.size() / 2);
        if (dalsie.empty()) return 1;
        const Pravidelne p = pravidelne(v, dalsie, 0);
        mix = p.za_sekundu;
        zle += p.zle;
        std::printf("players (a ticket and a submission each) as fast as they are answered:"
                    " %.0f/s\n",
                    mix);
    }
    if (v.pid && zle == 0)
        for (double podiel : {0.5, 0.9}) {
            const std::vector<Podanie> dalsie =
                hry_na(v, static_cast<size_t>(std::max(200.0, podiel * mix * 3)));
            if (dalsie.empty()) return 1;
            const Pravidelne p = pravidelne(v, dalsie, podiel * mix);
            std::printf("at %.0f%% (%.0f players/s): ticket p50 %.2f ms, p99 %.2f ms; submission"
                        " p50 %.2f ms, p99 %.2f ms; %d refused\n",
                        podiel * 100, podiel * mix, percentil(p.listky, 0.5),
                        percentil(p.listky, 0.99), percentil(p.podania, 0.5),
                        percentil(p.podania, 0.99), p.zle);
            zle += p.zle;
        }
    std::printf(
        "%zu submissions, %d clients, %zu server(s): %.0f verified/s, p50 %.1f ms, p99 %.1f ms;"
        " bare core %.0f/s; ratio %.2f; %d refused\n",
        hry.size(), v.klienti, v.servery.size(), server, percentil(casy, 0.5),
        percentil(casy, 0.99), jadro, server / jadro, zle.load());
    return zle ? 1 : 0;
}
