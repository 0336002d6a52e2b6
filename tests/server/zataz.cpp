// SPDX-License-Identifier: MIT
// A load on running score servers, for the README's figures (not a test):
// games played beforehand, then submitted by many clients at once, against
// the bare verification core on the same recordings and threads.
//
//   vandrola_zataz [--klienti N] [--hry N] [--jadra CPUS] [--json] HOST:PORT...
//
// --jadra pins the bare core's threads to CPUS (as taskset -c takes them:
// 0-3,6), the cores the servers were started on, so that the two figures
// are of the same cores; the load itself should then run on others.
// --json submits in the JSON form rather than the recording as text.
#include <sched.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
    uint32_t seed;
};

double percentil(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

} // namespace

int main(int argc, char *argv[]) {
    int klienti = 64, pocet = 2000, pripnute = 0;
    bool json_podanie = false;
    cpu_set_t jadra;
    std::vector<std::pair<std::string, int>> servery;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--klienti" && i + 1 < argc) {
            klienti = std::stoi(argv[++i]);
        } else if (a == "--hry" && i + 1 < argc) {
            pocet = std::stoi(argv[++i]);
        } else if (a == "--json") {
            json_podanie = true;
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
            servery.push_back({a.substr(0, d), std::stoi(a.substr(d + 1))});
        }
    }
    if (servery.empty()) {
        std::fprintf(
            stderr,
            "usage: vandrola_zataz [--klienti N] [--hry N] [--jadra CPUS] [--json] HOST:PORT...\n");
        return 2;
    }
    std::vector<Podanie> hry(static_cast<size_t>(pocet));
    std::atomic<size_t> dalsia{0};
    std::atomic<bool> bez{false};
    std::vector<std::thread> t;
    auto od = hodiny::now();
    for (int k = 0; k < klienti; ++k)
        t.emplace_back([&, k] {
            const auto &[host, port] = servery[static_cast<size_t>(k) % servery.size()];
            httplib::Client c(host, port);
            c.set_keep_alive(true);
            for (size_t i; (i = dalsia++) < hry.size();) {
                auto r = c.Post("/api/v1/hry", "", "application/json");
                if (!r || r->status != 201) {
                    if (!bez.exchange(true))
                        std::fprintf(stderr, "no ticket: %d\n", r ? r->status : -1);
                    return;
                }
                json j = json::parse(r->body);
                hry[i].listok = j["listok"];
                hry[i].seed = j["seed"];
            }
        });
    for (auto &x : t) x.join();
    t.clear();
    if (bez) return 1;
    const double listkov =
        static_cast<double>(hry.size()) / std::chrono::duration<double>(hodiny::now() - od).count();
    dalsia = 0;
    for (int k = 0; k < klienti; ++k)
        t.emplace_back([&] {
            for (size_t i; (i = dalsia++) < hry.size();)
                hry[i].nahravka = nahraj_hru(hry[i].seed).nahravka;
        });
    for (auto &x : t) x.join();
    t.clear();

    // The bare core, on the same recordings and threads.
    dalsia = 0;
    od = hodiny::now();
    for (int k = 0; k < klienti; ++k)
        t.emplace_back([&] {
            if (pripnute) sched_setaffinity(0, sizeof jadra, &jadra);
            for (size_t i; (i = dalsia++) < hry.size();) {
                Citanie c = precitaj(hry[i].nahravka);
                std::string vstup;
                for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
                over(hry[i].seed, vstup);
            }
        });
    for (auto &x : t) x.join();
    t.clear();
    const double jadro =
        static_cast<double>(hry.size()) / std::chrono::duration<double>(hodiny::now() - od).count();

    // The servers, each client on one of them.
    dalsia = 0;
    std::mutex m;
    std::vector<double> casy;
    std::atomic<int> zle{0};
    od = hodiny::now();
    for (int k = 0; k < klienti; ++k)
        t.emplace_back([&, k] {
            const auto &[host, port] = servery[static_cast<size_t>(k) % servery.size()];
            httplib::Client c(host, port);
            c.set_read_timeout(60, 0);
            c.set_tcp_nodelay(true);
            c.set_keep_alive(true);
            std::vector<double> moje;
            for (size_t i; (i = dalsia++) < hry.size();) {
                const auto z = hodiny::now();
                auto r =
                    json_podanie
                        ? c.Post(
                              "/api/v1/vysledky",
                              json{{"listok", hry[i].listok}, {"nahravka", hry[i].nahravka}}.dump(),
                              "application/json")
                        : c.Post("/api/v1/vysledky", {{"Authorization", "Bearer " + hry[i].listok}},
                                 hry[i].nahravka, "text/plain");
                moje.push_back(
                    std::chrono::duration<double, std::milli>(hodiny::now() - z).count());
                if (!r || r->status != 201) {
                    if (++zle < 4)
                        std::fprintf(stderr, "refused: %d %s\n", r ? r->status : -1,
                                     r ? r->body.c_str() : "");
                }
            }
            std::lock_guard l(m);
            casy.insert(casy.end(), moje.begin(), moje.end());
        });
    for (auto &x : t) x.join();
    const double server =
        static_cast<double>(hry.size()) / std::chrono::duration<double>(hodiny::now() - od).count();
    std::printf("%.0f tickets/s\n", listkov);
    std::printf(
        "%zu submissions, %d clients, %zu server(s): %.0f verified/s, p50 %.1f ms, p99 %.1f ms;"
        " bare core %.0f/s; ratio %.2f; %d refused\n",
        hry.size(), klienti, servery.size(), server, percentil(casy, 0.5), percentil(casy, 0.99),
        jadro, server / jadro, zle.load());
    return zle ? 1 : 0;
}
