// SPDX-License-Identifier: MIT
#include "server/api.h"

#include <sched.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>

#include "konzola/text.h"
#include "nahravka/protokol.h"
#include "server/podanie.h"

extern const char OPENAPI[];

namespace {

using json = nlohmann::json;

void odpovedz(httplib::Response &res, int kod, const json &j) {
    res.status = kod;
    res.set_content(j.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void zle(httplib::Response &res, int kod, const std::string &preco) {
    odpovedz(res, kod, json{{kluc_chyby, preco}});
}

double sekundy(std::chrono::steady_clock::time_point od) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - od).count();
}

// Counters for /metrics, in the Prometheus text format.
struct Metriky {
    std::mutex m;
    std::map<std::string, int64_t> poziadavky; // by status code
    std::map<std::string, int64_t> podania;    // "accepted", or the reason refused
    double replay = 0, databaza = 0;           // seconds spent, in all
    int64_t replayov = 0, dotazov = 0;
    void poziadavka(int kod) {
        std::lock_guard z(m);
        ++poziadavky[std::to_string(kod)];
    }
    void podanie(const std::string &ako) {
        std::lock_guard z(m);
        ++podania[ako];
    }
    void cas(double &kam, int64_t &kolko, double s) {
        std::lock_guard z(m);
        kam += s;
        ++kolko;
    }
    std::string text() {
        std::lock_guard z(m);
        std::string t = "# TYPE vandrola_requests_total counter\n";
        for (auto &[k, v] : poziadavky)
            t += "vandrola_requests_total{code=\"" + k + "\"} " + std::to_string(v) + "\n";
        t += "# TYPE vandrola_submissions_total counter\n";
        for (auto &[k, v] : podania)
            t += "vandrola_submissions_total{outcome=\"" + k + "\"} " + std::to_string(v) + "\n";
        t += "# TYPE vandrola_replay_seconds summary\nvandrola_replay_seconds_sum " +
             std::to_string(replay) + "\nvandrola_replay_seconds_count " +
             std::to_string(replayov) + "\n";
        t += "# TYPE vandrola_database_seconds summary\nvandrola_database_seconds_sum " +
             std::to_string(databaza) + "\nvandrola_database_seconds_count " +
             std::to_string(dotazov) + "\n";
        return t;
    }
};

// A token bucket an address: `za_minutu` requests, refilled evenly.
struct Limit {
    std::mutex m;
    std::map<std::string, std::pair<double, std::chrono::steady_clock::time_point>> vedra;
    int za_minutu;
    size_t najviac_adries = 100000;
    std::chrono::steady_clock::time_point upratane{};
    // 0: go on; else the seconds to wait.
    int pust(const std::string &adresa) {
        if (za_minutu <= 0) return 0;
        std::lock_guard z(m);
        const auto teraz = std::chrono::steady_clock::now();
        // Bounded, whoever asks: the buckets that have filled up again say
        // nothing an empty one wouldn't, and go; when every one still counts,
        // a new address shares one bucket with every other such, so that no
        // address is given a fresh budget by a crowd of others.
        std::string kto = adresa;
        if (vedra.size() >= najviac_adries && !vedra.contains(adresa)) {
            // Looked through at most once a second, however many ask.
            const bool prezriet = teraz - upratane >= std::chrono::seconds(1);
            if (prezriet) upratane = teraz;
            for (auto i = vedra.begin(); prezriet && i != vedra.end();)
                i = std::chrono::duration<double>(teraz - i->second.second).count() >= 60
                        ? vedra.erase(i)
                        : std::next(i);
            if (vedra.size() >= najviac_adries) kto.clear();
        }
        auto [it, novy] = vedra.try_emplace(kto, za_minutu, teraz);
        auto &[tokeny, kedy] = it->second;
        if (!novy) {
            tokeny = std::min<double>(za_minutu,
                                      tokeny + std::chrono::duration<double>(teraz - kedy).count() *
                                                   za_minutu / 60);
            kedy = teraz;
        }
        if (tokeny >= 1) {
            tokeny -= 1;
            return 0;
        }
        return static_cast<int>(std::ceil((1 - tokeny) * 60 / za_minutu));
    }
};

// The body, read up to its bound whatever its transfer encoding: false
// when it is over it (a length over it is refused by the library, which
// marks `res` 413), or could not be read.
bool telo(const httplib::ContentReader &citaj, httplib::Response &res, std::string &von) {
    bool privela = false;
    size_t zahodene = 0;
    const bool ok = citaj([&](const char *d, size_t n) {
        if (privela || von.size() + n > najviac_tela) {
            // Read on and thrown away, up to as much again, so that a client
            // that sends a little too much is told 413 rather than reset.
            privela = true;
            zahodene += n;
            return zahodene <= najviac_tela;
        }
        von.append(d, n);
        return true;
    });
    if (privela || res.status == 413) {
        zle(res, 413, "the request is too large");
        res.set_header("Connection", "close"); // the rest of it is never read
        return false;
    }
    if (!ok) zle(res, 400, "the body could not be read");
    return ok;
}

json ako_json(const Overeny &v, int64_t miesto) {
    return json{{kluc_id, v.id},   {kluc_poradia, miesto},  {kluc_mena, z852(v.meno)},
                {kluc_dni, v.dni}, {kluc_penazi, v.penazi}, {kluc_casu, v.cas}};
}

} // namespace

void api(httplib::Server &s, Databaza db, Nastavenie n) {
    if (!n.teraz)
        n.teraz = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        };
    auto metriky = std::make_shared<Metriky>();
    cpu_set_t jadra;
    const int n_jadier = sched_getaffinity(0, sizeof jadra, &jadra) == 0 ? CPU_COUNT(&jadra) : 4;
    auto rady = std::make_shared<std::counting_semaphore<1024>>(std::clamp(n_jadier, 1, 1024));
    auto listky = std::make_shared<Limit>();
    auto podania = std::make_shared<Limit>();
    listky->za_minutu = podania->za_minutu = n.za_minutu;

    // Every database call timed; its failure is told as the server's.
    Databaza dbm = merana(std::move(db), [metriky](double s) {
        metriky->cas(metriky->databaza, metriky->dotazov, s);
    });
    // As many replays at once as there are cores: the rest wait their turn
    // rather than slow down every one, and the commits with them.
    const Overovac overuj = [metriky, rady](long long seed, std::string_view vstup) {
        const auto od = std::chrono::steady_clock::now();
        rady->acquire();
        struct Pusti {
            std::counting_semaphore<1024> &r;
            ~Pusti() { r.release(); } // also when the replay throws
        } pusti{*rady};
        Overenie o = over(seed, vstup);
        metriky->cas(metriky->replay, metriky->replayov, sekundy(od));
        return o;
    };

    s.set_logger([metriky, hlas = n.hlas](const httplib::Request &q, const httplib::Response &r) {
        metriky->poziadavka(r.status);
        if (!hlas) return;
        // A client's method and path, decoded, must not add lines or escapes
        // to the log; the path goes without its query, where secrets go.
        hlas(bez_riadiacich(q.method.substr(0, 20)) + " " +
             bez_riadiacich(q.path.substr(0, std::min<size_t>(q.path.find('?'), 200))) + " " +
             std::to_string(r.status) + " " + q.remote_addr);
    });
    s.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Vypadok &) {
                res.set_header("Retry-After", "5");
                zle(res, 503, "the database is not answering; try again");
            } catch (...) {
                zle(res, 500, "the server failed");
            }
        });
    s.set_pre_routing_handler([](const httplib::Request &q, httplib::Response &res) {
        // Many ranges of one file would be answered with every one of them,
        // built in memory: a request of a few bytes for an answer of
        // gigabytes. Such a Range is ignored (the whole file, as a server may
        // answer); one range is served.
        if (q.ranges.size() > 1) {
            auto &r = const_cast<httplib::Request &>(q);
            r.ranges.clear();
            r.headers.erase("Range");
        }
        // A body is read only where a route bounds it: elsewhere it would be
        // read whole, chunked ones without any bound.
        const bool s_telom =
            q.has_header("Transfer-Encoding") ||
            (q.has_header("Content-Length") && q.get_header_value("Content-Length") != "0");
        if (s_telom &&
            !(q.method == "POST" && (q.path == cesta_hier || q.path == cesta_vysledkov))) {
            res.set_header("Connection", "close");
            zle(res, q.method == "GET" || q.method == "HEAD" ? 400 : 404,
                "no such resource takes a body");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty()) {
            const int kod = res.status;
            zle(res, kod,
                kod == 404   ? "no such resource"
                : kod == 413 ? "the request is too large"
                             : "a bad request");
        }
    });

    s.Post(cesta_hier, [=](const httplib::Request &q, httplib::Response &res,
                           const httplib::ContentReader &citaj) {
        std::string nic;
        if (!telo(citaj, res, nic)) return;
        if (int po = listky->pust(q.remote_addr)) {
            res.set_header("Retry-After", std::to_string(po));
            return zle(res, 429, "too many new games from this address; wait");
        }
        const Listok l = novy_listok(dbm, n.teraz(), n.platnost);
        odpovedz(res, 201,
                 json{{kluc_listka, l.id}, {kluc_seedu, l.seed}, {kluc_platnosti, l.plati_do}});
    });

    s.Post(cesta_vysledkov, [=](const httplib::Request &q, httplib::Response &res,
                                const httplib::ContentReader &citaj) {
        std::string body;
        if (!telo(citaj, res, body)) return;
        if (int po = podania->pust(q.remote_addr)) {
            res.set_header("Retry-After", std::to_string(po));
            return zle(res, 429, "too many submissions from this address; wait");
        }
        // The recording as the body itself, its ticket as the bearer token
        // (a secret kept out of the address and so out of logs), or both in
        // JSON. The first spares a recording's worth of JSON escapes.
        std::string id, text;
        const std::string druh = q.get_header_value("Content-Type");
        if (druh.rfind("text/plain", 0) == 0) {
            const std::string a = q.get_header_value("Authorization");
            if (a.rfind("Bearer ", 0) != 0) {
                metriky->podanie("malformed");
                return zle(res, 400,
                           "a recording as text/plain needs its ticket as"
                           " \"Authorization: Bearer TICKET\"");
            }
            id = a.substr(7);
            text = std::move(body);
        } else {
            const json j = json::parse(body, nullptr, false);
            if (j.is_discarded() || !j.is_object() || !j.contains(kluc_listka) ||
                !j[kluc_listka].is_string() || !j.contains(kluc_nahravky) ||
                !j[kluc_nahravky].is_string()) {
                metriky->podanie("malformed");
                return zle(res, 400,
                           "the body must be JSON: {\"listok\": string, \"nahravka\": "
                           "string}, or the recording as text/plain");
            }
            id = j[kluc_listka];
            text = j[kluc_nahravky];
        }
        const Verdikt v = podaj(dbm, id, text, n.teraz(), overuj);
        metriky->podanie(v.ako);
        if (v.kod == 201) return odpovedz(res, 201, ako_json(v.vysledok, v.miesto));
        json j{{kluc_chyby, v.preco}};
        if (v.id) j[kluc_id] = *v.id;
        odpovedz(res, v.kod, j);
    });

    s.Get("/api/v1/desat", [=](const httplib::Request &, httplib::Response &res) {
        const auto v = dbm.poradie(0, pocet_zaznamov);
        json a = json::array();
        for (size_t i = 0; i < v.size(); ++i)
            a.push_back(ako_json(v[i], static_cast<int64_t>(i + 1)));
        odpovedz(res, 200, json{{"desat", a}});
    });

    // The world top ten as the 150 bytes the game reads.
    s.Get(cesta_desat, [=](const httplib::Request &, httplib::Response &res) {
        res.set_content(obraz(tabulka(dbm.poradie(0, pocet_zaznamov))), "application/octet-stream");
    });

    s.Get(cesta_vysledkov, [=](const httplib::Request &q, httplib::Response &res) {
        auto cislo = [&](const char *k, int64_t predvolene,
                         int64_t hi) -> std::optional<long long> {
            if (!q.has_param(k)) return predvolene;
            return cele(q.get_param_value(k), 1, hi);
        };
        const auto strana = cislo("strana", 1, 1000000000), kolko = cislo("kolko", 50, 100);
        if (!strana || !kolko) return zle(res, 400, "strana: 1 or more; kolko: 1 to 100");
        const int64_t od = (*strana - 1) * *kolko;
        const auto v = dbm.poradie(od, *kolko);
        const int64_t spolu = dbm.pocet();
        json a = json::array();
        for (size_t i = 0; i < v.size(); ++i)
            a.push_back(ako_json(v[i], od + static_cast<int64_t>(i) + 1));
        odpovedz(
            res, 200,
            json{{"vysledky", a}, {kluc_spolu, spolu}, {"strana", *strana}, {"kolko", *kolko}});
    });

    s.Get(R"(/api/v1/vysledky/([0-9]{1,18}))",
          [=](const httplib::Request &q, httplib::Response &res) {
              const int64_t id = *cele(q.matches[1].str(), 0, INT64_MAX);
              const auto v = dbm.vysledok(id);
              if (!v) return zle(res, 404, "no such result");
              json j = ako_json(*v, dbm.miesto(*v));
              j["nahravka"] = v->nahravka;
              odpovedz(res, 200, j);
          });

    // The recording alone, as a file of it: what the page's replay plays.
    s.Get(R"(/api/v1/vysledky/([0-9]{1,18})/nahravka)",
          [=](const httplib::Request &q, httplib::Response &res) {
              const auto v = dbm.vysledok(*cele(q.matches[1].str(), 0, INT64_MAX));
              if (!v) return zle(res, 404, "no such result");
              res.set_content(v->nahravka, "text/plain; charset=utf-8");
          });

    s.Get(cesta_zdravia, [=](const httplib::Request &, httplib::Response &res) {
        dbm.zije();
        odpovedz(res, 200, json{{"stav", "ok"}});
    });

    s.Get("/metrics", [=](const httplib::Request &, httplib::Response &res) {
        res.set_content(metriky->text(), "text/plain; version=0.0.4");
    });

    s.Get("/api/v1/openapi.json", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(OPENAPI, "application/json");
    });

    if (!n.web.empty()) {
        // cpp-httplib compresses every text response afresh, with brotli when
        // the browser takes it: 0.7 s of a core for xterm.js at each load, for
        // anyone to ask again and again. The scripts go out under a
        // JavaScript type it leaves as it is (a proxy in front may compress
        // and cache them).
        s.set_file_extension_and_mimetype_mapping("js", "application/x-javascript");
        s.set_mount_point("/", n.web);
    }
}
