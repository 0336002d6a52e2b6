// SPDX-License-Identifier: MIT
#include "server/api.h"

#include <sched.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <thread>

#include "konzola/text.h"
#include "protokol/protokol.h"
#include "server/denne.h"
#include "server/hraci.h"
#include "server/podanie.h"
#include "server/subory.h"
#include "server/zive.h"

extern const char OPENAPI[];

namespace {

using json = nlohmann::json;

Odpoved odpoved(int kod, const json &j) {
    Odpoved o;
    o.kod = kod;
    o.druh = "application/json";
    o.telo = j.dump(-1, ' ', false, json::error_handler_t::replace);
    return o;
}

Odpoved zle(int kod, const std::string &preco) {
    return odpoved(kod, json{{kluc_chyby, preco}});
}

Odpoved text(std::string t, const char *druh) {
    Odpoved o;
    o.druh = druh;
    o.telo = std::move(t);
    return o;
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

json ako_json(const Overeny &v, int64_t miesto) {
    json j{{kluc_id, v.id},   {kluc_poradia, miesto},  {kluc_mena, z852(v.meno)},
           {kluc_dni, v.dni}, {kluc_penazi, v.penazi}, {kluc_casu, v.cas}};
    if (!v.hrac.empty()) j[kluc_hraca] = v.hrac; // a result of no one's says nothing of it
    // A day's journey says its day: ranked on its board, never the world's.
    if (const auto d = den_tabulky(v.tabulka)) j[kluc_dna] = datum(*d);
    return j;
}

// The replays' share of the cores, whatever the addresses: a bucket of
// core seconds, refilled at `podiel` percent of the cores and holding ten
// seconds of that; a replay is paid for after it ran, and none starts
// while the bucket is empty. 0: the seconds to wait.
struct Rozpocet {
    std::mutex m;
    double za_sekundu = 0, najviac = 0, zostatok = 0;
    std::chrono::steady_clock::time_point kedy = std::chrono::steady_clock::now();
    Rozpocet(int jadier, int podiel)
        : za_sekundu(jadier * std::clamp(podiel, 1, 100) / 100.0), najviac(10 * za_sekundu),
          zostatok(najviac) {}
    void dopln() {
        const auto teraz = std::chrono::steady_clock::now();
        zostatok = std::min(
            najviac, zostatok + std::chrono::duration<double>(teraz - kedy).count() * za_sekundu);
        kedy = teraz;
    }
    int pust() {
        std::lock_guard z(m);
        dopln();
        return zostatok > 0 ? 0 : std::max(1, static_cast<int>(std::ceil(-zostatok / za_sekundu)));
    }
    void minul(double s) {
        std::lock_guard z(m);
        dopln();
        zostatok -= s;
    }
};

// What the watchers of live games are sent, in the order it was asked, on a
// thread of its own: a player is answered once their batch is committed,
// not after it has gone to every one of thousands watching. Past a bound of
// work waiting, the one asking does it itself, so the waiting is bounded.
class Rozosielanie {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> fronta;
    bool koniec = false, robi = false;
    std::thread t;
    static constexpr size_t najviac = 1024;

  public:
    Rozosielanie()
        : t([this] {
              std::unique_lock z(m);
              for (;;) {
                  cv.wait(z, [&] { return koniec || !fronta.empty(); });
                  if (fronta.empty()) return;
                  auto f = std::move(fronta.front());
                  fronta.pop_front();
                  robi = true;
                  z.unlock();
                  try {
                      f();
                  } catch (...) {
                      // A watcher's stream failing ends only that stream.
                  }
                  z.lock();
                  robi = false;
                  cv.notify_all();
              }
          }) {}
    ~Rozosielanie() {
        {
            std::lock_guard z(m);
            koniec = true;
        }
        cv.notify_all();
        t.join();
    }
    void daj(std::function<void()> f) {
        std::unique_lock z(m);
        if (fronta.size() < najviac) {
            fronta.push_back(std::move(f));
            cv.notify_all();
            return;
        }
        // What is waiting goes first: the order holds.
        cv.wait(z, [&] { return fronta.empty() && !robi; });
        f();
    }
};

// A replay asked for while the replays' share of the cores is spent: the
// seconds to wait.
struct Zaneprazdneny {
    int sekund;
};

// A request held back by a limit: 429, and when to come back.
Odpoved pockaj(const std::string &preco, int sekund) {
    Odpoved o = zle(429, preco);
    o.hlavicky.emplace_back("Retry-After", std::to_string(sekund));
    return o;
}

// The number a path names ("{id}" in a route): 1 to 18 digits.
std::optional<int64_t> cislo_cesty(std::string_view s) {
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int64_t x = 0;
    for (char c : s) x = x * 10 + (c - '0');
    return x;
}

// Who may take a route: anyone, so far.
enum class Straz { nikto };

class Api;

// A route: its method ("GET" takes HEAD too), its path as the protocol has
// it ("{id}" standing for a result's or a game's number), whether it reads
// a body, who may take it, and the named function that answers it.
struct Trasa {
    const char *metoda;
    std::string vzor;
    bool telo;
    Straz straz;
    Odpoved (Api::*obsluha)(Ziadost &q, int64_t id);
};

const std::string s_id = "/{id}";
// The lobby: a game idle this long leaves it (still followed by its link),
// of the most recently added to this many at most.
constexpr int64_t sekund_necinnosti_lobby = 600, najviac_v_lobby = 1000;
const std::string s_hrac = "/{hrac}"; // a player's public id
const std::string s_den = "/{den}";   // a UTC date, YYYY-MM-DD: its day's number

// The cores this process may run on.
int jadier() {
    cpu_set_t jadra;
    return sched_getaffinity(0, sizeof jadra, &jadra) == 0 ? CPU_COUNT(&jadra) : 4;
}

class Api final : public Aplikacia {
    Nastavenie n;
    int n_jadier = jadier();
    Metriky metriky;
    // As many replays at once as there are cores: the rest wait their turn
    // rather than slow down every one, and the commits with them.
    std::counting_semaphore<1024> rady{std::clamp(n_jadier, 1, 1024)};
    Limit listky, podania, pripisy;
    Rozpocet rozpocet{n_jadier, n.podiel};
    Vysielac vysielac;
    Overene overene;
    // Journeys drawn, by result: a result's days never change, and a replay
    // for each request would let anyone keep the cores busy. The oldest
    // drawn goes first once `najviac_ciest` are kept.
    struct Cesty {
        std::mutex m;
        std::map<int64_t, std::string> podla_id;
        std::deque<int64_t> poradie;
    } cesty;
    static constexpr size_t najviac_ciest = 4096;
    std::shared_ptr<Databaza> dbm;
    std::string ja; // this server, in its news to the others
    Overovac overuj;
    std::atomic<bool> dost{false};
    std::thread posluch;
    Rozosielanie rozosli; // before `vysielac` goes, and after the listener
    // A batch's new lines to this server's watchers and to the others.
    void rozosli_riadky(int64_t id, int64_t od, std::string nove) {
        rozosli.daj([this, id, od, nove = std::move(nove)] {
            vysielac.posli(id, od, nove);
            ohlas('r', id, od);
        });
    }

  public:
    static const std::vector<Trasa> trasy;

    Api(std::shared_ptr<Databaza> db, Nastavenie nast);
    ~Api() override {
        dost = true;
        if (posluch.joinable()) posluch.join();
    }

    // The routes, one named function each.
    Odpoved nova_hra(Ziadost &q, int64_t);
    Odpoved podanie(Ziadost &q, int64_t);
    Odpoved vysledky(Ziadost &q, int64_t);
    Odpoved vysledok(Ziadost &q, int64_t id);
    Odpoved hraca(Ziadost &q, int64_t);
    Odpoved denne_dnes(Ziadost &q, int64_t);
    Odpoved denne(Ziadost &q, int64_t den);
    Odpoved desat_dna(Ziadost &q, int64_t den);
    Odpoved nahravka(Ziadost &q, int64_t id);
    Odpoved cesta_hry(Ziadost &q, int64_t id);
    Odpoved desat(Ziadost &q, int64_t);
    Odpoved desat_txt(Ziadost &q, int64_t);
    Odpoved pripisanie(Ziadost &q, int64_t);
    Odpoved zive(Ziadost &q, int64_t);
    Odpoved sledovanie(Ziadost &q, int64_t id);
    Odpoved zdravie(Ziadost &q, int64_t);
    Odpoved metriky_(Ziadost &q, int64_t);
    Odpoved popis(Ziadost &q, int64_t);

    // The loop's calls.
    bool berie_telo(const Ziadost &q) override;
    void obsluz(Ziadost &q, Odpoved &o) override;
    Odpoved chyba(int kod, const std::string &preco) override { return zle(kod, preco); }
    void zapis(const Ziadost &q, const Odpoved &o) override;
    void chvila() override;

  private:
    // The route `q` takes, and the number its path names; none: no route.
    std::optional<std::pair<const Trasa *, int64_t>> trasa(const Ziadost &q) const;
    Odpoved cesta(Ziadost &q);
    void ohlas(char co, int64_t id, int64_t od);
    struct Koniec {
        std::string data;
        std::optional<std::string> nahravka;
    };
    std::optional<Koniec> koniec_hry(const std::string &listok, int64_t naskor);
    void dobehni(int64_t id);
    void pocuvaj();
};

const std::vector<Trasa> Api::trasy = {
    {"POST", cesta_hier, true, Straz::nikto, &Api::nova_hra},
    {"POST", cesta_vysledkov, true, Straz::nikto, &Api::podanie},
    {"GET", cesta_vysledkov, false, Straz::nikto, &Api::vysledky},
    {"GET", cesta_vysledkov + s_id, false, Straz::nikto, &Api::vysledok},
    {"GET", cesta_hracov + s_hrac, false, Straz::nikto, &Api::hraca},
    {"GET", cesta_dennych, false, Straz::nikto, &Api::denne_dnes},
    {"GET", cesta_dennych + s_den, false, Straz::nikto, &Api::denne},
    {"GET", cesta_dennych + s_den + cesta_desat, false, Straz::nikto, &Api::desat_dna},
    {"GET", cesta_vysledkov + s_id + "/nahravka", false, Straz::nikto, &Api::nahravka},
    {"GET", cesta_vysledkov + s_id + "/cesta", false, Straz::nikto, &Api::cesta_hry},
    {"GET", cesta_desiatky, false, Straz::nikto, &Api::desat},
    {"GET", cesta_desat, false, Straz::nikto, &Api::desat_txt},
    {"POST", cesta_zivych, true, Straz::nikto, &Api::pripisanie},
    {"GET", cesta_zivych, false, Straz::nikto, &Api::zive},
    {"GET", cesta_zivych + s_id, false, Straz::nikto, &Api::sledovanie},
    {"GET", cesta_zdravia, false, Straz::nikto, &Api::zdravie},
    {"GET", cesta_metrik, false, Straz::nikto, &Api::metriky_},
    {"GET", cesta_popisu, false, Straz::nikto, &Api::popis},
};

Api::Api(std::shared_ptr<Databaza> db, Nastavenie nast) : n(std::move(nast)) {
    if (!n.teraz)
        n.teraz = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        };
    listky.za_minutu = podania.za_minutu = n.za_minutu;
    // A live game adds a batch a second: room for a few from one address.
    pripisy.za_minutu = n.za_minutu * 10;
    // Servers sharing a database tell each other a live game's new lines
    // and its end, each naming itself so as to skip its own news.
    ja = hex(nahodne(4));
    // Every database call timed; its failure is told as the server's. The
    // top tens are read from it once, then kept.
    dbm = desiatky(merana(std::move(db),
                          [this](double s) { metriky.cas(metriky.databaza, metriky.dotazov, s); }),
                   ja);
    // Each replay is paid for from the budget by the core time it took.
    // The replays in all have a share of the cores, whoever sends them:
    // over it, a request that would replay is told to wait (its ticket
    // unspent), while one answered without a replay (a spent ticket, an
    // unknown one, a bad recording) is answered as ever.
    overuj = [this](long long seed, std::string_view vstup, Postup &p, const Jazyk &j) {
        if (int cakaj = rozpocet.pust()) throw Zaneprazdneny{cakaj};
        const auto od = std::chrono::steady_clock::now();
        rady.acquire();
        struct Pusti {
            std::counting_semaphore<1024> &r;
            ~Pusti() { r.release(); } // also when the replay throws
        } pusti{rady};
        const auto zaciatok = std::chrono::steady_clock::now();
        Overenie o = over(seed, vstup, p, j);
        rozpocet.minul(sekundy(zaciatok));
        metriky.cas(metriky.replay, metriky.replayov, sekundy(od));
        return o;
    };
    posluch = std::thread([this] { pocuvaj(); });
}

void Api::ohlas(char co, int64_t id, int64_t od) {
    try {
        dbm->ohlas(sprava_servera(Sprava{co, ja, id, od}));
    } catch (const Vypadok &) {
        // Lost: a watcher elsewhere misses lines, is dropped, and comes back.
    }
}

namespace {

// A list's page and its length as asked (?strana=, ?kolko=); none when out of range.
std::pair<std::optional<long long>, std::optional<long long>> strankovanie(const Ziadost &q) {
    auto cislo = [&](const char *k, int64_t predvolene, int64_t hi) -> std::optional<long long> {
        const auto i = q.parametre.find(k);
        if (i == q.parametre.end()) return predvolene;
        return cele(i->second, 1, hi);
    };
    return {cislo("strana", 1, 1000000000), cislo("kolko", 50, 100)};
}

} // namespace

Odpoved Api::nova_hra(Ziadost &q, int64_t) {
    if (q.privela) return zle(413, "the request is too large");
    if (int po = listky.pust(q.odkial))
        return pockaj("too many new games from this address; wait", po);
    // The player's key in the body (never in the address, so never in a
    // log); none: a game of no one's, as old clients ask for.
    std::string vlastnik;
    bool denna = false;
    if (q.telo.find_first_not_of(" \t\r\n") != std::string::npos) {
        const json j = json::parse(q.telo, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            return zle(400, "the body must be JSON: {\"kluc\": 64 hex digits}, or empty");
        if (j.contains(kluc_dennej)) {
            if (!j[kluc_dennej].is_boolean()) return zle(400, "denna: true or false");
            denna = j[kluc_dennej].get<bool>();
        }
        if (j.contains(kluc_kluca)) {
            if (!j[kluc_kluca].is_string() || !je_kluc_hraca(j[kluc_kluca].get<std::string>()))
                return zle(400, "kluc: 64 lowercase hex digits");
            vlastnik = odtlacok(j[kluc_kluca].get<std::string>());
            if (const auto z = dbm->zakaz(vlastnik))
                return zle(403, "this player is banned: " + *z);
        }
    }
    if (!denna) {
        const Listok l = novy_listok(*dbm, n.teraz(), n.platnost, vlastnik);
        return odpoved(
            201, json{{kluc_listka, l.id}, {kluc_seedu, l.seed}, {kluc_platnosti, l.plati_do}});
    }
    // The day is the server's: whatever a client's clock says, it plays
    // today's journey, once.
    if (vlastnik.empty())
        return zle(400,
                   "a day's journey is a player's: {\"denna\": true, \"kluc\": 64 hex digits}");
    const int64_t teraz = n.teraz();
    std::optional<Listok> pokus;
    if (const auto l = listok_dna(*dbm, teraz, vlastnik, pokus))
        return odpoved(201, json{{kluc_listka, l->id},
                                 {kluc_seedu, l->seed},
                                 {kluc_platnosti, l->plati_do},
                                 {kluc_dna, datum(den(teraz))}});
    json j{{kluc_chyby,
            "one journey a day: this player's of " + datum(den(teraz)) + " has been begun"}};
    if (const auto z = dbm->ziva_listka(pokus->id, INT64_MAX)) j[kluc_hry] = z->id;
    if (const auto v = dbm->podany(pokus->id)) j[kluc_id] = v->id;
    return odpoved(409, j);
}

namespace {

// When a day's journeys may be watched: its end. Never for the world's.
std::optional<int64_t> otvori(const std::string &tabulka) {
    const auto d = den_tabulky(tabulka);
    if (!d) return std::nullopt;
    return (*d + 1) * 86400;
}

// A day's journey before its day has ended: 403, and when it opens.
std::optional<Odpoved> tajna(const std::string &tabulka, int64_t teraz) {
    const auto o = otvori(tabulka);
    if (!o || *o <= teraz) return std::nullopt;
    return odpoved(403, json{{kluc_chyby, "a day's journey is shown once its day has ended"},
                             {kluc_otvori, *o}});
}

} // namespace

Odpoved Api::denne_dnes(Ziadost &q, int64_t) {
    return denne(q, den(n.teraz()));
}

// A day's board, ranked by the game's rule, with each player's streak: the
// days in a row up to this one with a day's journey finished.
Odpoved Api::denne(Ziadost &q, int64_t d) {
    if (d > den(n.teraz())) return zle(404, "that day has not come");
    const auto [strana, kolko] = strankovanie(q);
    if (!strana || !kolko) return zle(400, "strana: 1 or more; kolko: 1 to 100");
    const std::string t = tabulka_dna(d);
    const int64_t od = (*strana - 1) * *kolko;
    const auto v = dbm->poradie(t, od, *kolko);
    json a = json::array();
    for (size_t i = 0; i < v.size(); ++i) {
        json j = ako_json(v[i], od + static_cast<int64_t>(i) + 1);
        int64_t seria = 0;
        if (!v[i].hrac.empty()) {
            std::set<int64_t> dni;
            for (const std::string &x : dbm->tabulky_hraca(v[i].hrac, predpona_dna))
                if (const auto k = den_tabulky(x)) dni.insert(*k);
            while (dni.contains(d - seria)) ++seria;
        }
        j[kluc_serie] = seria;
        a.push_back(j);
    }
    return odpoved(200, json{{kluc_dna, datum(d)},
                             {"vysledky", a},
                             {kluc_spolu, dbm->pocet(t)},
                             {"strana", *strana},
                             {"kolko", *kolko}});
}

Odpoved Api::desat_dna(Ziadost &, int64_t d) {
    if (d > den(n.teraz())) return zle(404, "that day has not come");
    return text(obraz(tabulka(dbm->poradie(tabulka_dna(d), 0, pocet_zaznamov))),
                "application/octet-stream");
}

Odpoved Api::podanie(Ziadost &q, int64_t) {
    // A body over the bound costs the address a submission, as a replay
    // would: it is refused without reading, but not for free.
    const int po = podania.pust(q.odkial);
    if (q.privela) {
        metriky.podanie("too_large");
        return zle(413, "the request is too large");
    }
    if (po) return pockaj("too many submissions from this address; wait", po);
    // The recording as the body itself, its ticket as the bearer token
    // (a secret kept out of the address and so out of logs), or both in
    // JSON. The first spares a recording's worth of JSON escapes.
    std::string id, text;
    if (q.hlavicka("content-type").rfind("text/plain", 0) == 0) {
        const std::string a = q.hlavicka("authorization");
        if (a.rfind("Bearer ", 0) != 0) {
            metriky.podanie("malformed");
            return zle(400, "a recording as text/plain needs its ticket as"
                            " \"Authorization: Bearer TICKET\"");
        }
        id = a.substr(7);
        text = std::move(q.telo);
    } else {
        const json j = json::parse(q.telo, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains(kluc_listka) ||
            !j[kluc_listka].is_string() || !j.contains(kluc_nahravky) ||
            !j[kluc_nahravky].is_string()) {
            metriky.podanie("malformed");
            return zle(400, "the body must be JSON: {\"listok\": string, \"nahravka\": "
                            "string}, or the recording as text/plain");
        }
        id = j[kluc_listka];
        text = j[kluc_nahravky];
    }
    // What the recording's header and reads hold beyond the ticket's
    // live game is added to it first (the last of a game comes with its
    // submission), so that whoever sees the game ended sees it whole;
    // the replay goes on from where the live game's stands. The ticket is
    // read once, and says whether there is a live game to read.
    const std::optional<Listok> l = listok_servera(id) ? dbm->listok(id) : std::nullopt;
    std::optional<Ziva> ziva;
    if (l && l->zivy && !l->pouzity) ziva = dbm->ziva_listka(id, 0);
    Postup postup;
    if (ziva) {
        const Citanie c = precitaj(text);
        const std::string h = c.n ? hra_nahravky(*c.n) : std::string();
        if (h.size() >= ziva->riadky.size() && h.starts_with(ziva->riadky)) {
            const Pripisane p =
                pripis(*dbm, id, static_cast<int64_t>(ziva->riadky.size()),
                       h.substr(ziva->riadky.size()), n.teraz(), overuj, q.odkial, 0, overene);
            if (p.kod == 200 && !p.nove.empty()) rozosli_riadky(p.id, p.od, p.nove);
            if (p.kod == 200 && p.dlzka == static_cast<int64_t>(h.size()))
                if (auto g = overene.vezmi(id); g && g->dlzka == p.dlzka) postup = std::move(g->p);
        }
    }
    overene.zabudni(id);
    const Verdikt v = podaj(*dbm, l, id, text, n.teraz(), overuj, std::move(postup));
    metriky.podanie(v.ako);
    // The live game ends with the verdict: its watchers are told the
    // result, after the table the ranked recording shows, or that it
    // was refused.
    if (ziva && (v.kod == 201 || v.kod == 422)) {
        std::optional<std::string> nahravka;
        std::string koniec = json{{kluc_opustenej, true}}.dump();
        if (v.kod == 201) {
            nahravka = v.vysledok.nahravka;
            koniec = ako_json(v.vysledok, v.miesto).dump();
        }
        rozosli.daj(
            [this, id = ziva->id, nahravka = std::move(nahravka), koniec = std::move(koniec)] {
                vysielac.skonci(id, nahravka, koniec);
                ohlas('k', id, 0);
            });
    }
    if (v.kod == 201) {
        json j = ako_json(v.vysledok, v.miesto);
        if (v.vysledok.bez_mena) j[kluc_obsadene] = true;
        return odpoved(201, j);
    }
    json j{{kluc_chyby, v.preco}};
    if (v.id) j[kluc_id] = *v.id;
    return odpoved(v.kod, j);
}

Odpoved Api::vysledky(Ziadost &q, int64_t) {
    const auto [strana, kolko] = strankovanie(q);
    if (!strana || !kolko) return zle(400, "strana: 1 or more; kolko: 1 to 100");
    const int64_t od = (*strana - 1) * *kolko;
    const auto v = dbm->poradie(tabulka_sveta, od, *kolko);
    const int64_t spolu = dbm->pocet(tabulka_sveta);
    json a = json::array();
    for (size_t i = 0; i < v.size(); ++i)
        a.push_back(ako_json(v[i], od + static_cast<int64_t>(i) + 1));
    return odpoved(
        200, json{{"vysledky", a}, {kluc_spolu, spolu}, {"strana", *strana}, {"kolko", *kolko}});
}

// One player's results, ranked, a page at a time, as the results are.
Odpoved Api::hraca(Ziadost &q, int64_t) {
    const std::string h = q.cesta.substr(std::string_view(cesta_hracov).size() + 1);
    const auto [strana, kolko] = strankovanie(q);
    if (!strana || !kolko) return zle(400, "strana: 1 or more; kolko: 1 to 100");
    const int64_t spolu = dbm->pocet_hraca(tabulka_sveta, h);
    if (spolu == 0) return zle(404, "no such player");
    const auto v = dbm->hraca(tabulka_sveta, h, (*strana - 1) * *kolko, *kolko);
    json a = json::array();
    for (const Overeny &x : v) a.push_back(ako_json(x, dbm->miesto(x)));
    return odpoved(200, json{{kluc_hraca, h},
                             {"vysledky", a},
                             {kluc_spolu, spolu},
                             {"strana", *strana},
                             {"kolko", *kolko}});
}

Odpoved Api::vysledok(Ziadost &, int64_t id) {
    const auto v = dbm->vysledok(id);
    if (!v) return zle(404, "no such result");
    json j = ako_json(*v, dbm->miesto(*v));
    // A day's journey is told, but not shown, until its day has ended.
    if (const auto o = otvori(v->tabulka); o && *o > n.teraz())
        j[kluc_otvori] = *o;
    else
        j["nahravka"] = v->nahravka;
    return odpoved(200, j);
}

// The recording alone, as a file of it: what the page's replay plays.
Odpoved Api::nahravka(Ziadost &, int64_t id) {
    const auto v = dbm->vysledok(id);
    if (!v) return zle(404, "no such result");
    if (auto t = tajna(v->tabulka, n.teraz())) return *t;
    return text(v->nahravka, "text/plain; charset=utf-8");
}

// A result's journey day by day, drawn from its recording by the game's own
// code: each day's start as its replay shows it, and what befell the player.
Odpoved Api::cesta_hry(Ziadost &, int64_t id) {
    const auto v = dbm->vysledok(id);
    if (!v) return zle(404, "no such result");
    if (auto t = tajna(v->tabulka, n.teraz())) return *t;
    {
        std::lock_guard z(cesty.m);
        if (const auto i = cesty.podla_id.find(id); i != cesty.podla_id.end())
            return text(i->second, "application/json");
    }
    const Citanie c = precitaj(v->nahravka);
    if (!c.n) return zle(500, "the stored recording can't be read");
    std::string vstup;
    for (const Vstup &x : c.n->vstupy) vstup += x.bajty;
    static const char *mena[] = {"nacierno", "pokuta", "basa", "kolaps"};
    json dni = json::array();
    for (const DenCesty &d : ::cesta(c.n->seed, vstup, jazyk_nahravky(*c.n))) {
        json u = json::array();
        for (Udalost x : d.udalosti) u.push_back(mena[static_cast<int>(x)]);
        dni.push_back(json{
            {kluc_dna, d.den}, {kluc_ostava, d.ostava}, {kluc_penazi, d.penazi}, {"udalosti", u}});
    }
    Odpoved o = odpoved(200, json{{kluc_id, id}, {"dni", dni}});
    std::lock_guard z(cesty.m);
    if (cesty.podla_id.emplace(id, o.telo).second) {
        cesty.poradie.push_back(id);
        if (cesty.poradie.size() > najviac_ciest) {
            cesty.podla_id.erase(cesty.poradie.front());
            cesty.poradie.pop_front();
        }
    }
    return o;
}

Odpoved Api::desat(Ziadost &, int64_t) {
    const auto v = dbm->poradie(tabulka_sveta, 0, pocet_zaznamov);
    json a = json::array();
    for (size_t i = 0; i < v.size(); ++i) a.push_back(ako_json(v[i], static_cast<int64_t>(i + 1)));
    return odpoved(200, json{{"desat", a}});
}

// The world top ten as the 150 bytes the game reads.
Odpoved Api::desat_txt(Ziadost &, int64_t) {
    return text(obraz(tabulka(dbm->poradie(tabulka_sveta, 0, pocet_zaznamov))),
                "application/octet-stream");
}

// A live game's batch: its ticket as the bearer token, its offset in
// the query (no secret), the lines as the body.
Odpoved Api::pripisanie(Ziadost &q, int64_t) {
    if (q.privela) return zle(413, "the request is too large");
    if (int po = pripisy.pust(q.odkial))
        return pockaj("too many batches from this address; wait", po);
    const std::string a = q.hlavicka("authorization");
    const auto i = q.parametre.find("od");
    const auto od = i == q.parametre.end() ? std::nullopt : cele(i->second, 0, INT64_MAX);
    if (a.rfind("Bearer ", 0) != 0 || !od)
        return zle(400, "a batch wants \"Authorization: Bearer TICKET\" and ?od=OFFSET");
    const std::string listok = a.substr(7);
    const Pripisane p =
        pripis(*dbm, listok, *od, q.telo, n.teraz(), overuj, q.odkial, n.zivych, overene);
    if (p.kod == 429) return pockaj(p.preco, 60);
    if (p.kod != 200) {
        json j{{kluc_chyby, p.preco}};
        if (p.ako == "gap" || p.ako == "rewrite") j[kluc_dlzky] = p.dlzka;
        return odpoved(p.kod, j);
    }
    if (!p.nove.empty()) rozosli_riadky(p.id, p.od, p.nove);
    // Its watchers told in a header: the answer's body is as it always was.
    Odpoved o = odpoved(200, json{{kluc_id, p.id}, {kluc_dlzky, p.dlzka}});
    o.hlavicky.emplace_back(hlavicka_divakov, std::to_string(vysielac.pocet(p.id)));
    return o;
}

// The games being played, a page at a time, the last added to first.
Odpoved Api::zive(Ziadost &q, int64_t) {
    const auto i = q.parametre.find("strana");
    const auto strana = i == q.parametre.end() ? 1 : cele(i->second, 1, 1000000000);
    if (!strana) return zle(400, "strana: 1 or more");
    const int64_t kolko = 100, od = (*strana - 1) * kolko, teraz = n.teraz();
    // The games added to within the idle bound, the last added to first (of
    // the most recent `najviac_v_lobby` at most), each with its watchers
    // here; then the most watched first.
    struct Hra {
        Ziva z;
        int64_t divaci;
    };
    std::vector<Hra> hry;
    for (Ziva &z : dbm->zive(tabulka_sveta, teraz, 0, najviac_v_lobby)) {
        if (z.posledne < teraz - sekund_necinnosti_lobby) break;
        const int64_t d = vysielac.pocet(z.id);
        hry.push_back({std::move(z), d});
    }
    std::stable_sort(hry.begin(), hry.end(),
                     [](const Hra &a, const Hra &b) { return a.divaci > b.divaci; });
    json a = json::array();
    for (int64_t i = od; i < od + kolko && i < static_cast<int64_t>(hry.size()); ++i) {
        const Ziva &z = hry[static_cast<size_t>(i)].z;
        a.push_back(json{{kluc_id, z.id},
                         {kluc_zaciatku, z.zaciatok},
                         {kluc_posledne, z.posledne},
                         {kluc_dna, z.den},
                         {kluc_ostava, z.ostava},
                         {kluc_divakov, hry[static_cast<size_t>(i)].divaci}});
    }
    return odpoved(200, json{{kluc_hier, a},
                             {kluc_spolu, static_cast<int64_t>(hry.size())},
                             {"strana", *strana},
                             {"kolko", kolko}});
}

// How the game played for `listok` has ended, as the database has it (a
// ticket is spent with its result in one transaction): its result's
// data and recording, or abandoned (refused, or expired `naskor`
// seconds ago); none while it is being played.
std::optional<Api::Koniec> Api::koniec_hry(const std::string &listok, int64_t naskor) {
    const std::optional<Listok> l = dbm->listok(listok);
    if (l && !l->pouzity && l->plati_do > n.teraz() - naskor) return std::nullopt;
    if (const auto v = dbm->podany(listok))
        return Koniec{ako_json(*v, dbm->miesto(*v)).dump(), v->nahravka};
    return Koniec{json{{kluc_opustenej, true}}.dump(), std::nullopt};
}

// What game `id` has in the database beyond what its watchers here have
// been sent, and its end: for news from another server, which says only
// which game to look at.
void Api::dobehni(int64_t id) {
    const std::optional<Ziva> z = dbm->ziva(id, vysielac.dlzka(id));
    if (!z) return;
    if (!z->riadky.empty())
        vysielac.posli(id, z->dlzka - static_cast<int64_t>(z->riadky.size()), z->riadky);
    if (const auto k = koniec_hry(z->listok, 60)) vysielac.skonci(id, k->nahravka, k->data);
}

// One live game watched: what it holds, then each batch as it comes,
// then its end. A game that has ended is its whole recording and its
// end at once.
Odpoved Api::sledovanie(Ziadost &q, int64_t id) {
    const auto z = dbm->ziva(id, INT64_MAX);
    if (!z) return zle(404, "no such live game");
    if (const auto l = dbm->listok(z->listok))
        if (auto t = tajna(l->tabulka, n.teraz())) return *t;
    // Where a watcher that reconnects stopped: its last event's id, or ?od=.
    const auto i = q.parametre.find("od");
    const int64_t od =
        cele(i != q.parametre.end() ? i->second : q.hlavicka("last-event-id"), 0, INT64_MAX)
            .value_or(0);
    Odpoved o;
    o.druh = "text/event-stream";
    o.hlavicky = {{"Cache-Control", "no-cache"}, {"X-Accel-Buffering", "no"}};
    o.prud = [this, id, od](const Prud &p) {
        auto d = std::make_shared<Divak>();
        d->p = p;
        d->od = od;
        // What this server holds of the game is shared: only what it
        // lacks is read.
        const int64_t mam = vysielac.pridaj(id, d);
        if (mam < 0) return; // ended, and sent whole
        struct Precital {
            Vysielac &v;
            int64_t id;
            ~Precital() { v.precital(id); } // also when the database fails
        } precital{vysielac, id};
        const std::optional<Ziva> z = dbm->ziva(id, mam);
        if (!z) return p.zavri();
        if (auto k = koniec_hry(z->listok, 0)) {
            // Not ranked: what is left of its lines, if anything.
            if (!k->nahravka)
                if (const auto vsetky = dbm->ziva(id, 0)) k->nahravka = vsetky->riadky;
            vysielac.skonci(id, k->nahravka, k->data);
        } else
            vysielac.zacni(id, d, z->listok, mam, z->riadky);
    };
    return o;
}

Odpoved Api::zdravie(Ziadost &, int64_t) {
    dbm->zije();
    return odpoved(200, json{{"stav", "ok"}});
}

Odpoved Api::metriky_(Ziadost &, int64_t) {
    return text(metriky.text(), "text/plain; version=0.0.4");
}

Odpoved Api::popis(Ziadost &, int64_t) {
    return text(OPENAPI, "application/json");
}

std::optional<std::pair<const Trasa *, int64_t>> Api::trasa(const Ziadost &q) const {
    const bool citaj = q.metoda == "GET" || q.metoda == "HEAD";
    for (const Trasa &t : trasy) {
        if (t.metoda == std::string_view("GET") ? !citaj : q.metoda != t.metoda) continue;
        if (const size_t j = t.vzor.find(s_hrac); j != std::string::npos) {
            if (q.cesta.size() > j + 1 && q.cesta.compare(0, j + 1, t.vzor, 0, j + 1) == 0 &&
                id_hraca(q.cesta.substr(j + 1)))
                return std::pair{&t, int64_t{0}};
            continue;
        }
        if (const size_t j = t.vzor.find(s_den); j != std::string::npos) {
            const std::string_view c = q.cesta, po = std::string_view(t.vzor).substr(j + 6);
            if (c.size() == j + 11 + po.size() && c.compare(0, j + 1, t.vzor, 0, j + 1) == 0 &&
                c.ends_with(po))
                if (const auto d = z_datumu(std::string(c.substr(j + 1, 10))))
                    return std::pair{&t, *d};
            continue;
        }
        const size_t i = t.vzor.find(s_id);
        if (i == std::string::npos) {
            if (q.cesta == t.vzor) return std::pair{&t, int64_t{0}};
            continue;
        }
        // The number and what follows it as the route has it.
        const std::string_view c = q.cesta, po = std::string_view(t.vzor).substr(i + s_id.size());
        if (!c.starts_with(std::string_view(t.vzor).substr(0, i + 1)) || !c.ends_with(po) ||
            c.size() < i + 1 + po.size())
            continue;
        if (const auto id = cislo_cesty(c.substr(i + 1, c.size() - i - 1 - po.size())))
            return std::pair{&t, *id};
    }
    return std::nullopt;
}

Odpoved Api::cesta(Ziadost &q) {
    if (const auto t = trasa(q)) return (this->*t->first->obsluha)(q, t->second);
    Odpoved o;
    if (!n.web.empty() && subor(n.web, q, o)) return o;
    return zle(404, "no such resource");
}

// A body is read only where a route bounds it.
bool Api::berie_telo(const Ziadost &q) {
    const auto t = trasa(q);
    return t && t->first->telo;
}

void Api::obsluz(Ziadost &q, Odpoved &o) {
    try {
        o = cesta(q);
    } catch (const Zaneprazdneny &z) {
        if (q.cesta == cesta_vysledkov) metriky.podanie("busy");
        o = pockaj("the server is busy replaying games; wait", z.sekund);
    } catch (const Vypadok &) {
        o = zle(503, "the database is not answering; try again");
        o.hlavicky.emplace_back("Retry-After", "5");
    } catch (...) {
        o = zle(500, "the server failed");
    }
}

// A watched game whose ticket expired with no result was abandoned: its
// watchers are told so and go. A minute late, so that a submission
// under way as it expired ends it with its verdict instead.
// A game ended on another server whose news was missed ends here too
// (a ticket is spent with its result in one transaction).
void Api::chvila() {
    for (const auto &[id, listok] : vysielac.sledovane()) {
        try {
            if (const auto k = koniec_hry(listok, 60)) vysielac.skonci(id, k->nahravka, k->data);
        } catch (const Vypadok &) {
            // Looked at again at the next turn.
        }
    }
}

void Api::zapis(const Ziadost &q, const Odpoved &o) {
    metriky.poziadavka(o.kod);
    if (!n.hlas) return;
    // A client's method and path, decoded, must not add lines or escapes
    // to the log; the path goes without its query, where secrets go.
    auto alebo = [](std::string s) { return s.empty() ? std::string("-") : s; };
    n.hlas(alebo(bez_riadiacich(q.metoda.substr(0, 20))) + " " +
           alebo(bez_riadiacich(q.cesta.substr(0, std::min<size_t>(q.cesta.find('?'), 200)))) +
           " " + std::to_string(o.kod) + " " + q.adresa);
}

// The other servers' news, for this one's watchers: the lines read from
// the database, the end as it stands there.
void Api::pocuvaj() {
    dbm->pocuvaj(
        [this](const std::string &sprava) {
            // Anyone who may connect to the database may send news: each
            // field is checked, and the news is only where to look, never
            // what happened.
            try {
                if (sprava == std::string(1, sprava_znova)) {
                    for (const auto &[id, listok] : vysielac.sledovane()) dobehni(id);
                    return;
                }
                const std::optional<Sprava> s = sprava_servera(sprava);
                if (!s) {
                    if (n.hlas) n.hlas("ignored a malformed notification");
                    return;
                }
                if (s->kto != ja && vysielac.pocet(s->id) > 0) dobehni(s->id);
            } catch (const std::exception &e) {
                // Its watchers miss these lines, are dropped and come back.
                if (n.hlas) n.hlas(std::string("a notification failed: ") + e.what());
            }
        },
        dost);
}

} // namespace

std::unique_ptr<Aplikacia> api(std::shared_ptr<Databaza> db, Nastavenie n) {
    return std::make_unique<Api>(std::move(db), std::move(n));
}

std::vector<std::pair<std::string, std::string>> trasy_api() {
    std::vector<std::pair<std::string, std::string>> v;
    for (const Trasa &t : Api::trasy) v.emplace_back(t.metoda, t.vzor);
    return v;
}
