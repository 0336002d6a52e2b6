// SPDX-License-Identifier: MIT
// vandrola-server as a process on 127.0.0.1 and a free port, with SQLite:
// every endpoint, every kind of bad request, forgeries, a ticket submitted
// twice at once, a kill during submissions, and a failed start.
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

namespace {

void fs_mkdir(const std::string &cesta) {
    ASSERT_EQ(mkdir(cesta.c_str(), 0755), 0);
}

// A server of its own, and a client for it.
struct Server {
    std::unique_ptr<Proces> p;
    int port = 0;
    explicit Server(const std::string &db, std::vector<std::string> volby = {"--rate", "0"},
                    std::vector<std::string> prostredie = {}) {
        Spustenie s;
        s.prostredie = std::move(prostredie);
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

Nahrata zahraj_nahraj(uint32_t seed, const std::string &meno = "Automat") {
    return nahraj_hru(seed, meno);
}

json telo(const httplib::Result &r) {
    return r ? json::parse(r->body, nullptr, false) : json();
}

struct Listok {
    std::string id;
    uint32_t seed = 0;
};

Listok novy(httplib::Client &c) {
    auto r = c.Post("/api/v1/hry", "", "application/json");
    EXPECT_TRUE(r && r->status == 201);
    json j = telo(r);
    return {j.value("listok", ""), j.value("seed", 0u)};
}

httplib::Result podaj(httplib::Client &c, const std::string &listok, const std::string &nahravka) {
    return c.Post("/api/v1/vysledky", json{{"listok", listok}, {"nahravka", nahravka}}.dump(),
                  "application/json");
}

int kod(const httplib::Result &r) {
    return r ? r->status : -1;
}

// A statement on PostgreSQL at `spojenie`; false when it failed.
bool sql(const std::string &spojenie, const std::string &prikaz) {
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

} // namespace

INSTANTIATE_TEST_SUITE_P(Server, Databazy, ::testing::Values("sqlite", "postgres"),
                         [](const auto &i) { return i.param; });

TEST_P(Databazy, EveryEndpointAndEveryBadRequest) {
    Server s(nova());
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();

    // A game: an unguessable ticket and a seed over 32 bits, a day to play it.
    auto r = c.Post("/api/v1/hry", "", "application/json");
    ASSERT_EQ(kod(r), 201);
    json j = telo(r);
    const std::string id = j["listok"];
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_GT(j["plati_do"].get<int64_t>(), std::time(nullptr) + 3600);
    const uint32_t seed = j["seed"];
    EXPECT_NE(novy(c).id, id);

    const Nahrata h = zahraj_nahraj(seed);
    r = podaj(c, id, h.nahravka);
    ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
    j = telo(r);
    EXPECT_EQ(j["poradie"], 1);
    EXPECT_EQ(j["meno"], "Automat");
    EXPECT_EQ(j["dni"], h.dni);
    EXPECT_EQ(j["penazi"], h.penazi);
    const int64_t vid = j["id"];

    // Bad requests: each a 4xx with its reason, and nothing stored.
    Listok iny = novy(c);
    const Nahrata ina = zahraj_nahraj(iny.seed == seed ? seed + 1 : iny.seed);
    const Listok treti = novy(c); // spent by a refused replay
    const Nahrata tretia = zahraj_nahraj(treti.seed);
    const std::string cut = h.nahravka.substr(0, h.nahravka.size() / 2);
    const struct {
        const char *co;
        std::string telo;
        int kod;
        std::string chyba;
    } zle[] = {
        {"the same ticket again", json{{"listok", id}, {"nahravka", h.nahravka}}.dump(), 409,
         "this ticket's game was submitted already"},
        {"an unknown ticket",
         json{{"listok", std::string(32, 'a')}, {"nahravka", h.nahravka}}.dump(), 404,
         "no such ticket"},
        {"a ticket that is no ticket", json{{"listok", "' OR 1=1 --"}, {"nahravka", ""}}.dump(),
         404, "no such ticket"},
        {"not JSON", "{\"listok\": ", 400, "the body must be JSON"},
        {"a hand-made result", json{{"listok", iny.id}, {"dni", 1}, {"penazi", 8388607}}.dump(),
         400, "the body must be JSON"},
        {"wrong types", json{{"listok", 7}, {"nahravka", json::array()}}.dump(), 400,
         "the body must be JSON"},
        {"a garbage recording", json{{"listok", iny.id}, {"nahravka", "\x01\x02garbage"}}.dump(),
         400, "not a recording: not a recording of this game"},
        {"another ticket's game", json{{"listok", iny.id}, {"nahravka", h.nahravka}}.dump(), 422,
         "the recording is of another game than its ticket's"},
        {"a journey cut short",
         json{{"listok", treti.id},
              {"nahravka", tretia.nahravka.substr(0, tretia.nahravka.find("\nv ", 400) + 1)}}
             .dump(),
         422, "the journey is not finished in the recording"},
        {"a second replay on a ticket whose first was refused",
         json{{"listok", treti.id}, {"nahravka", tretia.nahravka}}.dump(), 409,
         "this ticket's game was submitted already"},
    };
    for (const auto &z : zle) {
        SCOPED_TRACE(z.co);
        r = c.Post("/api/v1/vysledky", z.telo, "application/json");
        EXPECT_EQ(kod(r), z.kod);
        EXPECT_TRUE(telo(r).value("chyba", "").starts_with(z.chyba)) << (r ? r->body : "");
    }
    // The same recording again is told where its result is; another
    // game for that ticket only that it was taken.
    EXPECT_EQ(telo(podaj(c, id, h.nahravka)).value("id", int64_t{0}), vid);
    r = podaj(c, id, zahraj_nahraj(seed, "Iny").nahravka);
    EXPECT_EQ(kod(r), 409);
    EXPECT_FALSE(telo(r).contains("id"));
    r = c.Post("/api/v1/vysledky", std::string(5 << 20, 'x'), "application/json");
    EXPECT_EQ(kod(r), 413);
    // The recording as the body itself wants its ticket as the bearer token.
    for (const httplib::Headers &h :
         {httplib::Headers{}, httplib::Headers{{"Authorization", "Basic " + iny.id}}}) {
        r = c.Post("/api/v1/vysledky", h, ina.nahravka, "text/plain");
        EXPECT_EQ(kod(r), 400);
        EXPECT_TRUE(telo(r).value("chyba", "").starts_with("a recording as text/plain needs"));
    }
    r = c.Post("/api/v1/vysledky", {{"Authorization", "Bearer " + std::string(32, 'b')}},
               ina.nahravka, "text/plain");
    EXPECT_EQ(kod(r), 404);
    // The other ticket still takes its own game, sent that way.
    r = c.Post("/api/v1/vysledky", {{"Authorization", "Bearer " + iny.id}}, ina.nahravka,
               "text/plain; charset=utf-8");
    ASSERT_EQ(kod(r), 201) << (r ? r->body : "");

    // The top ten, as JSON and as the game's own file; all results paged.
    j = telo(c.Get("/api/v1/desat"));
    ASSERT_EQ(j["desat"].size(), 2u);
    EXPECT_TRUE(j["desat"][0]["dni"] <= j["desat"][1]["dni"]);
    r = c.Get("/desat.txt");
    ASSERT_EQ(kod(r), 200);
    ASSERT_EQ(r->body.size(), 150u);
    Tabulka t = z_obrazu(r->body);
    EXPECT_EQ(t.meno[0], "Automat");
    EXPECT_EQ(t.meno[2], "nobody");
    zapis_subor(dir.cesta + "/svet.txt", r->body);
    Spustenie hra;
    hra.argv = {PROGRAM, "--scores", "--file", dir.cesta + "/svet.txt"};
    Skoncenie k = spusti(hra, "");
    EXPECT_NE(k.von.find("   Automat  za"), std::string::npos) << k.von;

    j = telo(c.Get("/api/v1/vysledky?strana=2&kolko=1"));
    EXPECT_EQ(j["spolu"], 2);
    ASSERT_EQ(j["vysledky"].size(), 1u);
    EXPECT_EQ(j["vysledky"][0]["poradie"], 2);
    for (const char *q : {"?strana=0", "?kolko=101", "?strana=x", "?kolko=-1"})
        EXPECT_EQ(kod(c.Get(std::string("/api/v1/vysledky") + q)), 400) << q;
    j = telo(c.Get("/api/v1/vysledky/" + std::to_string(vid)));
    // Anyone can watch it: its game as sent, and the world's table as the
    // server had it then (empty), not the one its author's recording names.
    Nahravka ulozena = *precitaj(h.nahravka).n;
    ulozena.tab = Nahravka::Tab::nacitana;
    ulozena.tabulka = obraz(z_obrazu({}));
    ulozena.cerstva = ulozena.tabulka;
    EXPECT_EQ(j["nahravka"], kanonicka(ulozena));
    EXPECT_EQ(kod(c.Get("/api/v1/vysledky/999999")), 404);
    EXPECT_EQ(kod(c.Get("/api/v1/vysledky/abc")), 404);

    EXPECT_EQ(telo(c.Get("/api/v1/zdravie"))["stav"], "ok");
    j = telo(c.Get("/api/v1/openapi.json"));
    EXPECT_EQ(j["openapi"], "3.0.3");
    EXPECT_TRUE(j["paths"].contains("/api/v1/vysledky"));
    r = c.Get("/metrics");
    ASSERT_EQ(kod(r), 200);
    for (const char *m : {"vandrola_submissions_total{outcome=\"accepted\"} 2",
                          "vandrola_submissions_total{outcome=\"reused_ticket\"} 4",
                          "vandrola_submissions_total{outcome=\"other_game\"} 1",
                          "vandrola_replay_seconds_count", "vandrola_requests_total{code=\"201\"}"})
        EXPECT_NE(r->body.find(m), std::string::npos) << m << "\n" << r->body;
}

TEST_P(Databazy, NamesAreTheGamesOwnAndNothingInThemIsCode) {
    Server s(nova());
    ASSERT_GT(s.port, 0);
    httplib::Client c = s.klient();
    for (const std::string meno : {"'); DROP TABLE vysledky; --", "<b>Ľudo</b>", "\x1b[2J\tx"}) {
        Listok l = novy(c);
        auto r = podaj(c, l.id, zahraj_nahraj(l.seed, meno).nahravka);
        ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
    }
    // Kept as the game keeps them: ten characters, control ones as '?'.
    const json j = telo(c.Get("/api/v1/desat"));
    std::set<std::string> mena;
    for (const json &v : j["desat"]) mena.insert(v["meno"]);
    EXPECT_EQ(mena, (std::set<std::string>{"'); DROP T", "<b>Ľudo</b", "?[2J?x"}));
}

TEST_P(Databazy, TicketsExpireAndAnAddressIsLimited) {
    Server s(nova(), {"--rate", "3", "--ticket-hours", "0"});
    ASSERT_GT(s.port, 0);
    httplib::Client c = s.klient();
    Listok l = novy(c);
    auto r = podaj(c, l.id, zahraj_nahraj(l.seed).nahravka);
    EXPECT_EQ(kod(r), 410);
    novy(c);
    novy(c);
    r = c.Post("/api/v1/hry", "", "application/json");
    EXPECT_EQ(kod(r), 429);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->has_header("Retry-After"));
    EXPECT_GE(std::stoi(r->get_header_value("Retry-After")), 1);
}

TEST_P(Databazy, OneTicketSubmittedTwiceAtOnceGivesOneResult) {
    Server s(nova());
    ASSERT_GT(s.port, 0);
    for (int kolo = 0; kolo < 5; ++kolo) {
        httplib::Client c = s.klient();
        Listok l = novy(c);
        const std::string n = zahraj_nahraj(l.seed).nahravka;
        std::atomic<int> prijate{0}, odmietnute{0};
        std::vector<std::thread> t;
        for (int i = 0; i < 4; ++i)
            t.emplace_back([&] {
                httplib::Client k = s.klient();
                int x = kod(podaj(k, l.id, n));
                (x == 201 ? prijate : odmietnute) += x == 201 || x == 409;
            });
        for (auto &x : t) x.join();
        EXPECT_EQ(prijate, 1);
        EXPECT_EQ(odmietnute, 3);
    }
    httplib::Client c = s.klient();
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky"))["spolu"], 5);
}

TEST_P(Databazy, KilledDuringSubmissionsItLosesNothingItAcknowledged) {
    const std::string db = nova();
    std::set<int64_t> potvrdene;
    for (int kolo = 0; kolo < 3; ++kolo) {
        Server s(db);
        ASSERT_GT(s.port, 0);
        std::vector<std::pair<Listok, std::string>> hry;
        {
            httplib::Client c = s.klient();
            for (int i = 0; i < 8; ++i) {
                Listok l = novy(c);
                hry.push_back({l, zahraj_nahraj(l.seed).nahravka});
            }
        }
        std::mutex m;
        std::vector<std::thread> t;
        for (auto &[l, n] : hry)
            t.emplace_back([&, l = l, n = n] {
                httplib::Client k = s.klient();
                auto r = podaj(k, l.id, n);
                if (kod(r) == 201) {
                    std::lock_guard z(m);
                    potvrdene.insert(telo(r)["id"].get<int64_t>());
                }
            });
        usleep(5000 * kolo);
        kill(s.p->pid, SIGKILL);
        for (auto &x : t) x.join();
        s.p->dokonci();
    }
    Server s(db);
    ASSERT_GT(s.port, 0);
    httplib::Client c = s.klient();
    for (int64_t id : potvrdene)
        EXPECT_EQ(kod(c.Get("/api/v1/vysledky/" + std::to_string(id))), 200) << id;
    EXPECT_GE(telo(c.Get("/api/v1/vysledky"))["spolu"].get<int64_t>(),
              static_cast<int64_t>(potvrdene.size()));
}

// A database of the first schema, with results of equal days and equal
// money, is brought to this one: every rank is the game's rule, and a
// ticket used then stays used.
TEST_P(Databazy, AnOlderDatabaseIsMigratedAndRanksByTheRule) {
    const std::string db = nova();
    const bool pg = GetParam() == "postgres";
    std::string v1 =
        pg ? "CREATE TABLE schema (verzia INTEGER NOT NULL);"
             "CREATE TABLE listky (id TEXT PRIMARY KEY, seed BIGINT NOT NULL,"
             " plati_do BIGINT NOT NULL, pouzity BOOLEAN NOT NULL DEFAULT false);"
             "CREATE TABLE vysledky (id BIGSERIAL PRIMARY KEY,"
             " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), meno BYTEA NOT NULL,"
             " dni BIGINT NOT NULL, penazi BIGINT NOT NULL, cas BIGINT NOT NULL,"
             " nahravka TEXT NOT NULL);"
           : "CREATE TABLE schema (verzia INTEGER NOT NULL);"
             "CREATE TABLE listky (id TEXT PRIMARY KEY, seed INTEGER NOT NULL,"
             " plati_do INTEGER NOT NULL, pouzity INTEGER NOT NULL DEFAULT 0);"
             "CREATE TABLE vysledky (id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), meno BLOB NOT NULL,"
             " dni INTEGER NOT NULL, penazi INTEGER NOT NULL, cas INTEGER NOT NULL,"
             " nahravka TEXT NOT NULL);";
    v1 += "CREATE INDEX vysledky_poradie ON vysledky (dni, penazi DESC, id);"
          "INSERT INTO schema (verzia) VALUES (1);";
    // (days, money): ties on both, and on days alone.
    const std::pair<int, int> stare[] = {{70, 500}, {65, 100}, {70, 500}, {80, 9},
                                         {65, 100}, {70, 900}, {65, 300}, {70, 500}};
    for (size_t i = 0; i < std::size(stare); ++i) {
        const std::string l = std::string(31, 'c') + static_cast<char>('0' + i);
        v1 += "INSERT INTO listky VALUES ('" + l + "', 1, 4000000000, " + (pg ? "true" : "1") +
              ");INSERT INTO vysledky (listok, meno, dni, penazi, cas, nahravka) VALUES ('" + l +
              "', " + (pg ? "'\\x41'" : "x'41'") + ", " + std::to_string(stare[i].first) + ", " +
              std::to_string(stare[i].second) + ", 0, '');";
    }
    if (pg) {
        ASSERT_TRUE(sql(db, v1));
    } else {
        sqlite3 *d = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &d), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(d, v1.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(d);
        sqlite3_close(d);
    }
    Server s(db);
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    // A ticket used under the first schema can't be used again.
    auto r = podaj(c, std::string(31, 'c') + "0", "");
    EXPECT_EQ(kod(r), 409) << (r ? r->body : "");
    // New results among the old, then each one's rank against the list.
    for (int i = 0; i < 3; ++i) {
        Listok l = novy(c);
        ASSERT_EQ(kod(podaj(c, l.id, zahraj_nahraj(l.seed).nahravka)), 201);
    }
    const json vsetky = telo(c.Get("/api/v1/vysledky?kolko=100"))["vysledky"];
    ASSERT_EQ(vsetky.size(), std::size(stare) + 3);
    std::vector<std::tuple<int64_t, int64_t, int64_t>> poradie;
    for (const json &v : vsetky)
        poradie.push_back({v["dni"], -v["penazi"].get<int64_t>(), v["id"]});
    EXPECT_TRUE(std::is_sorted(poradie.begin(), poradie.end()));
    for (size_t i = 0; i < vsetky.size(); ++i) {
        const json j =
            telo(c.Get("/api/v1/vysledky/" + std::to_string(vsetky[i]["id"].get<int64_t>())));
        EXPECT_EQ(j["poradie"], i + 1) << j;
    }
}

// A world kept by the previous release (its schema before every ranking
// named its table: four results, a live game) opens and answers byte for
// byte as that release answered on it; a new result then ranks among them.
TEST(Server, AWorldKeptByThePreviousReleaseAnswersAsItDid) {
    Adresar dir;
    const std::string db = dir.cesta + "/v.db";
    zapis_subor(db, obsah(SVETY "/svet-v4.db"));
    Server s(db);
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    const std::string odpovede = obsah(SVETY "/svet-v4.odpovede");
    int porovnanych = 0;
    for (size_t i = 0; (i = odpovede.find("== ", i)) != std::string::npos; ++porovnanych) {
        const size_t medzera = odpovede.find(' ', i + 3), koniec = odpovede.find('\n', i);
        const std::string cesta = odpovede.substr(i + 3, medzera - i - 3);
        const size_t dlzka = std::stoul(odpovede.substr(medzera + 1, koniec - medzera - 1));
        const auto r = c.Get(cesta);
        ASSERT_TRUE(r) << cesta;
        EXPECT_EQ(r->status, 200) << cesta;
        EXPECT_EQ(r->body, odpovede.substr(koniec + 1, dlzka)) << cesta;
        i = koniec + 1 + dlzka;
    }
    EXPECT_EQ(porovnanych, 7);
    EXPECT_EQ(c.Get("/desat.txt")->body, obsah(SVETY "/svet-v4.desat"));
    const Listok l = novy(c);
    const auto r = podaj(c, l.id, zahraj_nahraj(l.seed).nahravka);
    ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky"))["spolu"], 5);
}

// Tickets never played for are removed a day after they expired; a used
// one, or one expired within the day, is kept.
TEST_P(Databazy, TicketsNeverPlayedForAreRemoved) {
    const std::string db = nova();
    { Server s(db); } // the schema
    const int64_t teraz = std::time(nullptr);
    std::string riadky;
    const std::pair<char, int64_t> listky[] = {
        {'a', 1000}, {'b', 1000}, {'c', teraz - 3600}, {'d', teraz + 3600}};
    for (const auto &[z, plati] : listky)
        riadky += "INSERT INTO listky (id, seed, plati_do) VALUES ('" + std::string(32, z) +
                  "', 1, " + std::to_string(plati) + ");";
    riadky += "INSERT INTO vysledky (listok, meno, dni, penazi, cas, nahravka) VALUES ('" +
              std::string(32, 'b') + "', " + (GetParam() == "postgres" ? "'\\x41'" : "x'41'") +
              ", 70, 0, 0, '');";
    auto pocet = [&] {
        if (GetParam() == "postgres") {
            PGconn *c = PQconnectdb(db.c_str());
            PGresult *r = PQexec(c, "SELECT count(*) FROM listky");
            const int n = PQntuples(r) ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
            PQclear(r);
            PQfinish(c);
            return n;
        }
        sqlite3 *d = nullptr;
        sqlite3_open(db.c_str(), &d);
        int n = -1;
        sqlite3_exec(
            d, "SELECT count(*) FROM listky",
            [](void *p, int, char **v, char **) {
                *static_cast<int *>(p) = std::atoi(v[0]);
                return 0;
            },
            &n, nullptr);
        sqlite3_close(d);
        return n;
    };
    if (GetParam() == "postgres") {
        ASSERT_TRUE(sql(db, riadky));
    } else {
        sqlite3 *d = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &d), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(d, riadky.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(d);
    }
    ASSERT_EQ(pocet(), 4);
    Server s(db);
    ASSERT_GT(s.port, 0);
    ASSERT_TRUE(s.p->cakaj("removed 1 expired tickets", 10, true)) << s.p->chybovy;
    EXPECT_EQ(pocet(), 3);
    httplib::Client c = s.klient();
    EXPECT_EQ(kod(podaj(c, std::string(32, 'a'), "")), 404);
    EXPECT_EQ(kod(podaj(c, std::string(32, 'c'), "x")), 410);
    EXPECT_EQ(kod(podaj(c, std::string(32, 'b'), "")), 409);
}

// Several servers share PostgreSQL, not SQLite.
struct Zdielana : Databazy {};
INSTANTIATE_TEST_SUITE_P(Server, Zdielana, ::testing::Values("postgres"),
                         [](const auto &i) { return i.param; });

TEST_P(Zdielana, TwoServersOnOneDatabaseRankEveryAcknowledgedResultOnce) {
    const std::string db = nova();
    Server a(db), b(db);
    ASSERT_GT(a.port, 0);
    ASSERT_GT(b.port, 0);
    // 200 games, played beforehand; 32 clients submit them to either server.
    std::vector<std::pair<Listok, std::string>> hry;
    {
        httplib::Client c = a.klient(), d = b.klient();
        for (int i = 0; i < 200; ++i) {
            Listok l = novy(i % 2 ? c : d);
            hry.push_back({l, zahraj_nahraj(l.seed, "Hrac" + std::to_string(i)).nahravka});
        }
    }
    std::mutex m;
    std::map<int64_t, json> potvrdene;
    std::atomic<size_t> dalsia{0};
    std::vector<std::thread> t;
    for (int k = 0; k < 32; ++k)
        t.emplace_back([&, k] {
            httplib::Client c = (k % 2 ? a : b).klient();
            for (size_t i; (i = dalsia++) < hry.size();) {
                // Each game twice, to the other server too: one result a ticket.
                auto r = podaj(c, hry[i].first.id, hry[i].second);
                EXPECT_EQ(kod(r), 201) << (r ? r->body : "no answer");
                if (kod(r) == 201) {
                    std::lock_guard z(m);
                    json j = telo(r);
                    potvrdene[j["id"]] = j;
                }
                httplib::Client iny = (k % 2 ? b : a).klient();
                EXPECT_EQ(kod(podaj(iny, hry[i].first.id, hry[i].second)), 409);
            }
        });
    for (auto &x : t) x.join();
    EXPECT_EQ(potvrdene.size(), 200u);
    httplib::Client c = a.klient();
    json vsetky = json::array();
    for (int strana = 1; strana <= 3; ++strana) {
        const json j = telo(c.Get("/api/v1/vysledky?kolko=100&strana=" + std::to_string(strana)));
        for (const json &v : j["vysledky"]) vsetky.push_back(v);
    }
    ASSERT_EQ(vsetky.size(), 200u);
    std::set<int64_t> idcka;
    for (size_t i = 0; i < vsetky.size(); ++i) {
        idcka.insert(vsetky[i]["id"].get<int64_t>());
        EXPECT_EQ(vsetky[i]["poradie"], i + 1);
        // Each acknowledged rank was the result's among those before it.
        EXPECT_LE(potvrdene[vsetky[i]["id"]]["poradie"], i + 1);
        if (i == 0) continue;
        const json &p = vsetky[i - 1], &v = vsetky[i];
        // Fewer days first, then more money, then the earlier result.
        EXPECT_TRUE(p["dni"] < v["dni"] ||
                    (p["dni"] == v["dni"] && (p["penazi"] > v["penazi"] ||
                                              (p["penazi"] == v["penazi"] && p["id"] < v["id"]))))
            << p << " before " << v;
    }
    std::set<int64_t> cakane;
    for (auto &[id, j] : potvrdene) cakane.insert(id);
    EXPECT_EQ(idcka, cakane);
}

// Every connection the server had broken, as by a restart of the database:
// each next request is served, none told to come back.
TEST_P(Zdielana, ConnectionsTheDatabaseDroppedAreMadeAgain) {
    const std::string db = nova();
    Server s(db);
    ASSERT_GT(s.port, 0);
    std::vector<Listok> listky;
    {
        // Enough at once for the pool to open several connections.
        std::vector<std::thread> t;
        std::mutex m;
        for (int i = 0; i < 8; ++i)
            t.emplace_back([&] {
                httplib::Client c = s.klient();
                Listok l = novy(c);
                std::lock_guard z(m);
                listky.push_back(l);
            });
        for (auto &x : t) x.join();
    }
    ASSERT_TRUE(sql(db, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                        " WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    httplib::Client c = s.klient();
    for (const Listok &l : listky) {
        auto r = podaj(c, l.id, zahraj_nahraj(l.seed).nahravka);
        EXPECT_EQ(kod(r), 201) << (r ? r->body : "");
    }
    EXPECT_EQ(kod(c.Get("/api/v1/zdravie")), 200);
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky"))["spolu"], 8);
}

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

// A submission committed whose answer the database's connection lost: the
// server, connected again, finds its own commit and answers the result.
// Where it can't connect again, the outcome is unknown and told as 503;
// the same recording sent again is told where its result is.
TEST_P(Zdielana, ASubmissionWhoseAnswerWasLostIsToldItsResult) {
    const std::string db = nova();
    Adresar dir;
    const size_t h = db.find("host=") + 5, p = db.find("&port=", h) + 6;
    const std::string ciel =
        db.substr(h, db.find('&', h) - h) + "/.s.PGSQL." + db.substr(p, db.find('&', p) - p);
    Prerusovac proxy(dir.cesta, ciel);
    std::string cez = db;
    cez.replace(p, cez.find('&', p) - p, "5432");
    cez.replace(h, cez.find('&', h) - h, dir.cesta);
    Server s(cez);
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();

    Listok l = novy(c);
    proxy.zhod = 1;
    auto r = podaj(c, l.id, zahraj_nahraj(l.seed).nahravka);
    ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
    EXPECT_EQ(proxy.zhod, 0); // the answer was lost, and the result still told
    EXPECT_EQ(telo(r)["poradie"], 1);

    l = novy(c);
    const std::string n = zahraj_nahraj(l.seed, "Druhy").nahravka;
    proxy.zhod = 1;
    proxy.odmietaj = true;
    r = podaj(c, l.id, n);
    EXPECT_EQ(kod(r), 503) << (r ? r->body : "");
    proxy.odmietaj = false;
    r = podaj(c, l.id, n);
    EXPECT_EQ(kod(r), 409);
    const json v = telo(c.Get("/api/v1/vysledky"));
    ASSERT_EQ(v["spolu"], 2);
    int64_t druhy = 0;
    for (const json &x : v["vysledky"])
        if (x["meno"] == "Druhy") druhy = x["id"];
    EXPECT_EQ(telo(r).value("id", int64_t{0}), druhy);
}

// The console game with --server in `dir` (no table of its own there),
// recording to `dir`/hra.vandrola: the server's seed read off the
// recording's head, and the scripted player's input for it typed.
struct Svetova {
    Skoncenie k;
    uint32_t seed = 0;
    std::string nahravka;
};
Svetova hraj_so_serverom(const std::string &dir, const std::string &url,
                         const std::string &meno = "Svetovy") {
    Spustenie s;
    s.argv = {PROGRAM, "--server", url, "--record", "hra.vandrola"};
    s.adresar = dir;
    unlink((dir + "/hra.vandrola").c_str()); // the last game's head is not this one's
    Proces p(s);
    Svetova h;
    std::string n;
    for (int i = 0; i < 200 && n.find("\nterminal") == std::string::npos; ++i) {
        usleep(25000); // bounded: five seconds for the ticket and the head
        n = obsah(dir + "/hra.vandrola");
    }
    const size_t i = n.find("seed ");
    if (i == std::string::npos) {
        h.k = p.dokonci();
        return h;
    }
    h.seed = static_cast<uint32_t>(std::stoul(n.substr(i + 5)));
    p.pis(nahraj_hru(h.seed, meno).vstup);
    h.k = p.dokonci(30);
    h.nahravka = obsah(dir + "/hra.vandrola");
    return h;
}

TEST(Server, TheConsoleGamePlaysForTheWorldTable) {
    Adresar dir;
    Server server(dir.cesta + "/svet.db");
    ASSERT_GT(server.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port);
    httplib::Client c = server.klient();

    // In the ten: the name asked, the world table on the game's screen.
    Svetova h = hraj_so_serverom(dir.cesta, url);
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    EXPECT_EQ(h.k.chyby, "");
    const Nahrata cakane = nahraj_hru(h.seed, "Svetovy");
    EXPECT_NE(h.k.von.find("Môžeš tu zanechať svoje ctené meno: "), std::string::npos);
    char riadok[120];
    std::snprintf(riadok, sizeof riadok, "           %2d. %10s  za %3lld dní", 1, "Svetovy",
                  static_cast<long long>(cakane.dni));
    EXPECT_NE(h.k.von.find(riadok), std::string::npos) << h.k.von;
    json j = telo(c.Get("/api/v1/desat"));
    ASSERT_EQ(j["desat"].size(), 1u);
    EXPECT_EQ(j["desat"][0]["meno"], "Svetovy");
    EXPECT_EQ(j["desat"][0]["dni"], cakane.dni);
    // The game's own table is not touched, and the recording is the game's.
    EXPECT_EQ(obsah(dir.subor()), "<none>");
    EXPECT_EQ(h.nahravka.substr(0, h.nahravka.find("\nv ")),
              cakane.nahravka.substr(0, cakane.nahravka.find("\nv ")));

    // Outside the ten: no name asked, the rank told below the table.
    sqlite3 *d = nullptr;
    ASSERT_EQ(sqlite3_open((dir.cesta + "/svet.db").c_str(), &d), SQLITE_OK);
    std::string desat;
    for (int i = 0; i < 10; ++i) {
        const std::string l = std::string(31, 'd') + static_cast<char>('0' + i);
        desat += "INSERT INTO listky (id, seed, plati_do, pouzity) VALUES ('" + l +
                 "', 1, 4000000000, 0);"
                 "INSERT INTO vysledky (listok, meno, dni, penazi, cas, nahravka) VALUES ('" +
                 l +
                 "', 'Rychly', 1, 0, 0, '');"
                 "INSERT INTO pocty (tabulka, dni, pocet) VALUES ('svet', 1, 1)"
                 " ON CONFLICT (tabulka, dni) DO UPDATE SET pocet = pocet + 1;";
    }
    ASSERT_EQ(sqlite3_exec(d, desat.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(d);
    sqlite3_close(d);
    h = hraj_so_serverom(dir.cesta, url, "Pomaly");
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    EXPECT_EQ(h.k.von.find("ctené meno"), std::string::npos);
    EXPECT_NE(h.k.von.find("     Rychly  za   1 dní"), std::string::npos);
    const Nahrata druha = nahraj_hru(h.seed);
    const bool pred =
        druha.dni < cakane.dni || (druha.dni == cakane.dni && druha.penazi > cakane.penazi);
    const std::string miesto = std::string("\n\n           Vo svete si na ") +
                               (pred ? "11" : "12") + ". mieste z 12 cestovateľov.\n\n";
    EXPECT_NE(h.k.von.find(miesto), std::string::npos) << h.k.von;
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky"))["spolu"], 12);

    // The server gone: the game is played to its end on the default table,
    // then the reason and status 1; the recording is kept whole.
    const int port = server.port;
    kill(server.p->pid, SIGTERM);
    server.p->dokonci();
    Spustenie s;
    s.argv = {PROGRAM, "--server", url, "--record", "hra.vandrola", "--seed", "5"};
    EXPECT_EQ(spusti(s, "").status, 2); // the server's game, never one's own seed
    s.argv.resize(5);
    s.adresar = dir.cesta;
    s.cas = 4242; // the clock's seed, there being no ticket
    const Nahrata offline = nahraj_hru(4242 & 0xFFFF, "Sam");
    Skoncenie k = spusti(s, offline.vstup, 30);
    EXPECT_EQ(k.status, 1);
    EXPECT_TRUE(k.chyby.starts_with("vandrola: http://127.0.0.1:" + std::to_string(port) + ": "))
        << k.chyby;
    EXPECT_EQ(std::count(k.chyby.begin(), k.chyby.end(), '\n'), 1) << k.chyby;
    EXPECT_NE(k.von.find("DESAŤ NAJLEPŠ"), std::string::npos);
    EXPECT_NE(k.von.find("       Sam  za"), std::string::npos);
    EXPECT_EQ(obsah(dir.subor()), "<none>");
    const std::string n = obsah(dir.cesta + "/hra.vandrola");
    EXPECT_EQ(n.substr(0, n.find("\nv ")),
              offline.nahravka.substr(0, offline.nahravka.find("\nv ")));
}

// The server gone before the journey's end: the game, with its ticket, is
// kept where only its player can read it (a state folder with a space in
// its name), and handed over later, by the very command the game printed
// pasted into a shell, to the server back again, which ranks it.
TEST(Server, AGameTheWorldDidNotTakeIsKeptAndSubmittedLater) {
    Adresar dir;
    auto server = std::make_unique<Server>(dir.cesta + "/svet.db");
    ASSERT_GT(server->port, 0);
    const std::string port = std::to_string(server->port);
    std::string url = "http://127.0.0.1:" + port;
    const std::string stav = dir.cesta + "/stav hry";
    ASSERT_EQ(mkdir(stav.c_str(), 0700), 0);
    Spustenie s;
    s.argv = {PROGRAM, "--server", url, "--record", "hra.vandrola"};
    s.adresar = dir.cesta;
    s.prostredie = {"XDG_STATE_HOME=" + stav};
    Proces p(s);
    std::string n;
    for (int i = 0; i < 200 && n.find("\nterminal") == std::string::npos; ++i) {
        usleep(25000); // bounded: five seconds for the ticket and the head
        n = obsah(dir.cesta + "/hra.vandrola");
    }
    ASSERT_NE(n.find("seed "), std::string::npos) << n;
    const uint32_t seed = static_cast<uint32_t>(std::stoul(n.substr(n.find("seed ") + 5)));
    kill(server->p->pid, SIGTERM);
    server->p->dokonci();
    p.pis(nahraj_hru(seed, "Odlozeny").vstup);
    Skoncenie k = p.dokonci(30);
    EXPECT_EQ(k.status, 1);
    const std::string kde = stav + "/vandrola/";
    const std::string uvod = "vandrola: " + url + ": the game is kept in " + kde;
    const size_t i = k.chyby.find(uvod);
    ASSERT_NE(i, std::string::npos) << k.chyby;
    const std::string cesta = k.chyby.substr(i + uvod.size() - kde.size(),
                                             k.chyby.find(';', i) - i - uvod.size() + kde.size());
    const std::string vlozit =
        std::string(PROGRAM) + " --server " + url + " --submit '" + cesta + "'";
    EXPECT_TRUE(k.chyby.ends_with(" UTC with: " + vlozit + "\n")) << k.chyby;
    // Its player's alone; the ticket after the recording, never in the one
    // --record wrote.
    struct stat st;
    ASSERT_EQ(stat(cesta.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(kde.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string odlozena = obsah(cesta);
    EXPECT_TRUE(odlozena.starts_with(obsah(dir.cesta + "/hra.vandrola").substr(0, 40)));
    EXPECT_NE(odlozena.find("\nl "), std::string::npos);
    EXPECT_EQ(obsah(dir.cesta + "/hra.vandrola").find("\nl "), std::string::npos);

    // A recording without a ticket is not a kept game.
    server = std::make_unique<Server>(
        dir.cesta + "/svet.db",
        std::vector<std::string>{"--rate", "0", "--listen", "127.0.0.1:" + port});
    ASSERT_GT(server->port, 0);
    Spustenie o;
    o.adresar = dir.cesta;
    o.argv = {PROGRAM, "--server", url, "--submit", "hra.vandrola"};
    Skoncenie b = spusti(o, "");
    EXPECT_EQ(b.status, 1);
    EXPECT_EQ(b.chyby, "vandrola: hra.vandrola: no ticket in it: not a game kept for the world\n");

    // The server back: submitted later by the command as printed, ranked,
    // shown as the game's end shows the world table, and no longer kept.
    o.argv = {"bash", "-c", vlozit};
    b = spusti(o, "", 30);
    EXPECT_EQ(b.status, 0) << b.chyby;
    EXPECT_EQ(b.chyby, "");
    EXPECT_NE(b.von.find("  Odlozeny  za"), std::string::npos) << b.von;
    EXPECT_EQ(obsah(cesta), "<none>");
    httplib::Client c = server->klient();
    const json d = telo(c.Get("/api/v1/desat"));
    ASSERT_EQ(d["desat"].size(), 1u);
    EXPECT_EQ(d["desat"][0]["meno"], "Odlozeny");
    auto r =
        c.Get("/api/v1/vysledky/" + std::to_string(d["desat"][0]["id"].get<int>()) + "/nahravka");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.find("\nl "), std::string::npos); // the ticket never published
}

// On a terminal: the same game typed at its prompts, the world table on
// the screen the terminal shows.
TEST(Server, TheConsoleGamePlaysForTheWorldTableOnATerminal) {
    Adresar dir;
    Server server(dir.cesta + "/svet.db");
    ASSERT_GT(server.port, 0);
    Spustenie s;
    s.argv = {PROGRAM, "--server", "http://127.0.0.1:" + std::to_string(server.port), "--record",
              "hra.vandrola"};
    s.adresar = dir.cesta;
    std::string vstup;
    bool poslane = false;
    Skoncenie k = na_terminale(s, 30, [&](const std::string &) {
        if (poslane) return std::string();
        const std::string n = obsah(dir.cesta + "/hra.vandrola");
        const size_t i = n.find("seed ");
        if (i == std::string::npos || n.find("\nterminal") == std::string::npos)
            return std::string();
        poslane = true;
        vstup = nahraj_hru(static_cast<uint32_t>(std::stoul(n.substr(i + 5))), "Terminal").vstup;
        return vstup; // the terminal hands it over a line a read
    });
    EXPECT_TRUE(k.skoncil);
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_NE(k.von.find("   Terminal  za"), std::string::npos) << k.von;
    httplib::Client c = server.klient();
    EXPECT_EQ(telo(c.Get("/api/v1/desat"))["desat"][0]["meno"], "Terminal");
    // The recording says it was played on a terminal.
    EXPECT_NE(obsah(dir.cesta + "/hra.vandrola").find("\nterminal 1\n"), std::string::npos);
}

// A server that answers without end: the game reads up to its bound, says
// why, and plays on.
TEST(Server, AnAnswerWithoutEndIsCutAtItsBound) {
    int port = 0;
    const int s = pocuvaj(port);
    ASSERT_GE(s, 0);
    std::thread zly([s] {
        for (int i = 0; i < 2; ++i) { // the request, and the one sent again
            pollfd f{s, POLLIN, 0};
            if (poll(&f, 1, 10000) != 1) return;
            const int k = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
            char buf[4096];
            (void)!read(k, buf, sizeof buf);
            const std::string h = "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 100000000\r\n\r\n";
            (void)!send(k, h.data(), h.size(), MSG_NOSIGNAL);
            const std::string x(65536, 'x');
            for (int j = 0; j < 1600; ++j) // bounded: 100 MB at most
                if (send(k, x.data(), x.size(), MSG_NOSIGNAL) <= 0) break;
            close(k);
        }
    });
    Spustenie hra;
    hra.argv = {PROGRAM, "--server", "http://127.0.0.1:" + std::to_string(port)};
    Skoncenie k = spusti(hra, "", 30);
    zly.join();
    close(s);
    EXPECT_EQ(k.status, 1);
    EXPECT_NE(k.chyby.find(": the answer is over 1048576 bytes (asked twice)\n"), std::string::npos)
        << k.chyby;
}

// SQLite's commits are durable before they are answered: a flush of its
// log for each submission that waited for its answer alone.
TEST(Server, EachAnsweredSubmissionOnSQLiteWasFlushedFirst) {
    Adresar dir;
    const std::string synci = dir.cesta + "/synci";
    Server server(dir.cesta + "/v.db", {"--rate", "0"},
                  {"LD_PRELOAD=" ZASTAV, "VANDROLA_SYNC=" + synci});
    ASSERT_GT(server.port, 0);
    httplib::Client c = server.klient();
    auto pocet = [&] {
        const std::string s = obsah(synci);
        return s == "<none>" ? 0L : static_cast<long>(std::count(s.begin(), s.end(), '\n'));
    };
    const long pred = pocet();
    const int n = 5;
    for (int i = 0; i < n; ++i) {
        const Listok l = novy(c);
        auto r = podaj(c, l.id, zahraj_nahraj(l.seed).nahravka);
        ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
    }
    // Each new ticket and each result is a commit of its own here.
    EXPECT_GE(pocet() - pred, 2 * n);
}

// A server below a path is asked below it, a final '/' of the address
// ignored.
TEST(Server, AServerBelowAPathIsAskedBelowIt) {
    int port = 0;
    const int s = pocuvaj(port);
    ASSERT_GE(s, 0);
    std::vector<std::string> riadky;
    std::thread server([&] {
        for (int i = 0; i < 2; ++i) { // the request, and the one sent again
            pollfd f{s, POLLIN, 0};
            if (poll(&f, 1, 10000) != 1) return;
            const int k = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
            char buf[4096];
            const ssize_t n = read(k, buf, sizeof buf);
            const std::string q(buf, n > 0 ? static_cast<size_t>(n) : 0);
            riadky.push_back(q.substr(0, q.find("\r\n")));
            const std::string a = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n";
            (void)!send(k, a.data(), a.size(), MSG_NOSIGNAL);
            close(k);
        }
    });
    Spustenie hra;
    hra.argv = {PROGRAM, "--server", "http://127.0.0.1:" + std::to_string(port) + "/svet/"};
    Skoncenie k = spusti(hra, "", 30);
    server.join();
    close(s);
    EXPECT_EQ(k.status, 1);
    EXPECT_EQ(riadky, std::vector<std::string>(2, "POST /svet/api/v1/hry HTTP/1.1"));
    EXPECT_NE(
        k.chyby.find("vandrola: http://127.0.0.1:" + std::to_string(port) + "/svet: HTTP 503"),
        std::string::npos)
        << k.chyby;
}

// The page from --web as its files are: scripts never compressed afresh at
// each request (a cost anyone could ask for again and again), nothing
// outside the folder.
TEST(Server, ThePageIsServedAsItIsAndNothingBesideIt) {
    Adresar dir;
    fs_mkdir(dir.cesta + "/web");
    zapis_subor(dir.cesta + "/web/index.html", "<!DOCTYPE html>");
    const std::string skript(300000, 'x');
    zapis_subor(dir.cesta + "/web/velky.js", skript);
    zapis_subor(dir.cesta + "/tajne.txt", "tajne");
    Server s(dir.cesta + "/v.db", {"--rate", "0", "--web", dir.cesta + "/web"});
    ASSERT_GT(s.port, 0);
    httplib::Client c = s.klient();
    c.set_decompress(false);
    auto r = c.Get("/");
    ASSERT_EQ(kod(r), 200);
    EXPECT_EQ(r->body, "<!DOCTYPE html>");
    r = c.Get("/velky.js", {{"Accept-Encoding", "br, gzip"}});
    ASSERT_EQ(kod(r), 200);
    EXPECT_FALSE(r->has_header("Content-Encoding"));
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/javascript");
    EXPECT_EQ(r->body, skript);
    // Compressed once beside the file, it is sent to a client that takes it
    // (never compressed afresh), whole; one older than the file is stale.
    zapis_subor(dir.cesta + "/web/velky.js.gz", "GZ");
    zapis_subor(dir.cesta + "/web/velky.js.br", "BR");
    zapis_subor(dir.cesta + "/web/stary.js.gz", "GZ");
    zapis_subor(dir.cesta + "/web/stary.js", "stary");
    const timespec davno[2] = {{1000, 0}, {1000, 0}};
    utimensat(AT_FDCWD, (dir.cesta + "/web/stary.js.gz").c_str(), davno, 0);
    const struct {
        const char *cesta, *berie, *rozsah, *kodovanie, *telo;
    } pripady[] = {
        {"/velky.js", "br, gzip", "", "br", "BR"},
        {"/velky.js", "gzip, deflate", "", "gzip", "GZ"},
        {"/velky.js", "br;q=0, GZIP;q=0.5", "", "gzip", "GZ"},
        {"/velky.js", "gzip;q=0.000, identity", "", "", nullptr},
        {"/velky.js", "", "", "", nullptr},
        {"/velky.js", "br", "bytes=0-1", "", "xx"},
        {"/stary.js", "gzip", "", "", "stary"},
        {"/stary.js", "", "bytes=1-2", "", "ta"},
        {"/stary.js", "", "bytes=-100", "", "stary"}, // a suffix past the file: all of it
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(std::string(p.cesta) + " " + p.berie + " " + p.rozsah);
        httplib::Headers h{{"Accept-Encoding", p.berie}};
        if (*p.rozsah) h.emplace("Range", p.rozsah);
        r = c.Get(p.cesta, h);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_header_value("Content-Encoding"), p.kodovanie);
        EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding");
        EXPECT_EQ(r->body, p.telo ? p.telo : skript);
    }
    // A returning client asks with its validators and fetches nothing that
    // did not change: each encoding has its own, and a change is a new one.
    r = c.Get("/velky.js", {{"Accept-Encoding", "br"}});
    const std::string etag = r->get_header_value("ETag"),
                      kedy = r->get_header_value("Last-Modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(kedy.empty());
    r = c.Get("/velky.js", {{"Accept-Encoding", "br"}, {"If-None-Match", "\"x\", " + etag}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 304);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->get_header_value("ETag"), etag);
    EXPECT_EQ(kod(c.Get("/velky.js", {{"Accept-Encoding", "gzip"}, {"If-None-Match", etag}})), 200);
    EXPECT_EQ(kod(c.Get("/velky.js", {{"If-Modified-Since", kedy}})), 304);
    EXPECT_EQ(kod(c.Get("/", {{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}})), 200);
    zapis_subor(dir.cesta + "/web/velky.js", skript + "y");
    EXPECT_EQ(kod(c.Get("/velky.js", {{"If-None-Match", etag}})), 200);
    for (const char *cesta : {"/../tajne.txt", "/%2e%2e/tajne.txt", "/web/../../tajne.txt"})
        EXPECT_EQ(kod(c.Get(cesta)), 404) << cesta;
    // The operator's folder is served as it is: a link put in it is followed.
    ASSERT_EQ(symlink((dir.cesta + "/tajne.txt").c_str(), (dir.cesta + "/web/odkaz").c_str()), 0);
    r = c.Get("/odkaz");
    EXPECT_EQ(kod(r), 200);
}

TEST(Server, AFailedStartAndBadUsageAreTold) {
    Adresar dir;
    Server a(dir.cesta + "/v.db");
    ASSERT_GT(a.port, 0);
    // A schema newer than this program's.
    sqlite3 *d = nullptr;
    ASSERT_EQ(sqlite3_open((dir.cesta + "/nova.db").c_str(), &d), SQLITE_OK);
    sqlite3_exec(d, "CREATE TABLE schema (verzia INTEGER); INSERT INTO schema VALUES (9)", nullptr,
                 nullptr, nullptr);
    sqlite3_close(d);
    const struct {
        std::vector<std::string> argv;
        int status;
        std::string chyby;
    } pripady[] = {
        {{"--listen", "127.0.0.1:" + std::to_string(a.port), "--db", dir.cesta + "/b.db"},
         1,
         "vandrola-server: 127.0.0.1:" + std::to_string(a.port) + ": "},
        {{"--listen", "127.0.0.1:0", "--db", "/nikde/v.db"}, 1, "vandrola-server: /nikde/v.db: "},
        {{"--listen", "127.0.0.1:0", "--db", dir.cesta + "/nova.db"},
         1,
         "vandrola-server: " + dir.cesta + "/nova.db: the database's schema is version 9"},
        {{"--listen", "8080"}, 2, "vandrola-server: --listen wants HOST:PORT"},
        {{"--bogus"}, 2, "vandrola-server: unknown option '--bogus'"},
        {{"--replay-share", "0"}, 2, "vandrola-server: --replay-share wants 1 to 100"},
        {{"--db"}, 2, "vandrola-server: option '--db' wants an argument"},
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.argv[0]);
        Spustenie s;
        s.argv = {SERVER};
        s.argv.insert(s.argv.end(), p.argv.begin(), p.argv.end());
        Skoncenie k = spusti(s, "", 20);
        EXPECT_EQ(k.status, p.status);
        EXPECT_TRUE(k.chyby.starts_with(p.chyby)) << k.chyby;
        if (p.status == 0) {
            EXPECT_FALSE(k.von.empty());
        }
    }
}

namespace {

// A connection to the server (from the loopback address `odkial`), a
// request written raw, and what came back until the server closed it (or
// 10 s passed).
std::string surovo(int port, const std::string &poziadavka, const std::string &odkial = "") {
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
std::pair<std::string, size_t> po_kuskoch(int port, const std::string &cesta, size_t kolko) {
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

} // namespace

// What a hostile client sends costs the server what an honest one does:
// one range at most, a bounded body however it is sent, a recording stored
// in its one form with the server's own table, and a log nothing can steer.
TEST(Server, AHostileClientIsAnsweredOnceStoresNoPaddingAndSteersNoLog) {
    Adresar dir;
    fs_mkdir(dir.cesta + "/web");
    std::string skript;
    for (int i = 0; i < 30000; ++i) skript += "0123456789";
    zapis_subor(dir.cesta + "/web/velky.js", skript);
    // Under AddressSanitizer freed memory waits in a quarantine of 256 MiB,
    // which would count as the server's own: a small one here.
    const char *asan = std::getenv("ASAN_OPTIONS");
    Server s(dir.cesta + "/v.db", {"--rate", "0", "--web", dir.cesta + "/web"},
             {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":quarantine_size_mb=4"});
    ASSERT_GT(s.port, 0);
    httplib::Client c = s.klient();
    c.set_decompress(false);

    // 2,000 ranges, each the whole file, are answered with the file once;
    // one range as asked.
    std::string rozsahy = "bytes=0-";
    for (int i = 1; i < 2000; ++i) rozsahy += ",0-";
    auto r = c.Get("/velky.js", {{"Range", rozsahy}});
    ASSERT_EQ(kod(r), 200);
    EXPECT_EQ(r->body, skript);
    r = c.Get("/velky.js", {{"Range", "bytes=10-19"}});
    ASSERT_EQ(kod(r), 206);
    EXPECT_EQ(r->body, "0123456789");

    // A chunked body over the bound is told 413, and a huge one, there or
    // where no body is taken, is never held: the server's peak memory stays
    // far below it.
    auto spicka = [&] { // the server's peak resident memory, in bytes
        const std::string st = obsah("/proc/" + std::to_string(s.p->pid) + "/status");
        const size_t i = st.find("VmHWM:");
        return i == std::string::npos ? 0 : std::stoull(st.substr(i + 6)) * 1024;
    };
    const uint64_t pred = spicka();
    for (const auto &[cesta, kolko, kod] :
         {std::tuple{"/api/v1/vysledky", size_t{5} << 20, "413"},
          std::tuple{"/api/v1/vysledky", size_t{128} << 20, "413"},
          std::tuple{"/nikde", size_t{128} << 20, "404"}}) {
        SCOPED_TRACE(cesta + std::string(" ") + std::to_string(kolko));
        const std::string odpoved = po_kuskoch(s.port, cesta, kolko).first;
        EXPECT_TRUE(odpoved.starts_with(std::string("HTTP/1.1 ") + kod)) << odpoved.substr(0, 200);
    }
    EXPECT_LT(spicka(), pred + (48u << 20));

    // A finished journey whose author forged the table its end read and
    // padded its save's reason: stored in its one form, with the world's
    // table as the server had it, and a padding past the bound refused.
    Listok l = novy(c);
    const Nahrata h = zahraj_nahraj(l.seed);
    Tabulka hacker = z_obrazu({});
    hacker.meno[0] = "HACKER0";
    hacker.dni[0] = 1;
    std::string hex;
    for (unsigned char b : obraz(hacker)) {
        char x[3];
        std::snprintf(x, sizeof x, "%02x", b);
        hex += x;
    }
    std::string forged = h.nahravka;
    for (const char *k : {"\nt ", "\nu "}) {
        const size_t i = forged.find(k) + 3;
        forged.replace(i, forged.find('\n', i) - i, hex);
    }
    r = podaj(c, l.id, forged + "z " + std::string(4 << 20, 'z') + "\n");
    EXPECT_EQ(kod(r), 413);
    r = podaj(c, l.id, forged + "z " + std::string(1 << 20, 'z') + "\n");
    EXPECT_EQ(kod(r), 400);
    EXPECT_TRUE(telo(r).value("chyba", "").ends_with(": a reason too long")) << r->body;
    r = podaj(c, l.id, forged + "v 99999 0a");
    EXPECT_EQ(kod(r), 400);
    EXPECT_EQ(telo(r).value("chyba", ""), "not a recording: its last line is cut short");
    r = podaj(c, l.id, forged + "z " + std::string(8000, 'z') + "\n");
    ASSERT_EQ(kod(r), 201) << r->body;
    const std::string ulozena =
        c.Get("/api/v1/vysledky/" + std::to_string(telo(r)["id"].get<int64_t>()) + "/nahravka")
            ->body;
    Nahravka n = *precitaj(h.nahravka).n;
    n.tab = Nahravka::Tab::nacitana;
    n.tabulka = obraz(z_obrazu({}));
    n.cerstva = n.tabulka;
    n.ulozenie.reset();
    EXPECT_EQ(ulozena, kanonicka(n));
    zapis_subor(dir.cesta + "/z.vandrola", ulozena);
    Spustenie pozri;
    pozri.argv = {PROGRAM, "--replay", dir.cesta + "/z.vandrola", "--speed", "0"};
    Skoncenie k = spusti(pozri, "");
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(k.von.find("HACKER0"), std::string::npos);
    EXPECT_NE(k.von.find("Automat"), std::string::npos);

    // Escapes in a method and a path, and a secret in a query, never reach
    // the log as they came.
    surovo(s.port, "\x1b]0;PWNED\aGET / HTTP/1.1\r\nHost: x\r\n\r\n");
    surovo(s.port, "GET /A%0dFAKE%c2%9b%1b HTTP/1.1\r\nHost: x\r\n\r\n");
    surovo(s.port, "GET /api/v1/desat?listok=TAJOMSTVO HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(c.Get("/api/v1/zdravie"));
    ASSERT_TRUE(s.p->cakaj("/api/v1/zdravie", 10, true));
    const std::string &log = s.p->chybovy;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find('\r'), std::string::npos);
    EXPECT_EQ(log.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(log.find("TAJOMSTVO"), std::string::npos);
    EXPECT_NE(log.find("GET /A?FAKE?? 404"), std::string::npos) << log;
}

// A server that trickles its answer, or floods its header: each request
// ends at its deadline (20 s in all, however the bytes come) or its bound,
// and the game says why.
TEST(Server, AnAnswerThatTricklesOrFloodsItsHeaderEndsAtItsDeadlineOrBound) {
    for (const bool zaplava : {false, true}) {
        SCOPED_TRACE(zaplava ? "a header without end" : "a byte every 2 s");
        int port = 0;
        const int s = pocuvaj(port);
        ASSERT_GE(s, 0);
        std::atomic<bool> dost{false};
        std::thread zly([&] {
            std::vector<std::thread> spojenia;
            for (int i = 0; i < 2 && !dost; ++i) { // the request, and the one sent again
                pollfd f{s, POLLIN, 0};
                if (poll(&f, 1, 60000) != 1) break;
                const int k = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
                spojenia.emplace_back([k, zaplava, &dost] {
                    timeval t{1, 0}; // a send into a closed window gives up
                    setsockopt(k, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
                    char buf[4096];
                    (void)!read(k, buf, sizeof buf);
                    const std::string h = "HTTP/1.1 201 Created\r\n";
                    (void)!send(k, h.data(), h.size(), MSG_NOSIGNAL);
                    const std::string riadok = "X-Vata: " + std::string(1000, 'v') + "\r\n";
                    // Bounded: 100 s of trickle, or 100 MB of header.
                    for (int j = 0; j < (zaplava ? 100000 : 50) && !dost; ++j) {
                        if (send(k, zaplava ? riadok.data() : "X", zaplava ? riadok.size() : 1,
                                 MSG_NOSIGNAL) <= 0)
                            break;
                        if (!zaplava) std::this_thread::sleep_for(std::chrono::seconds(2));
                    }
                    close(k);
                });
            }
            for (auto &t : spojenia) t.join();
        });
        Spustenie hra;
        hra.argv = {PROGRAM, "--server", "http://127.0.0.1:" + std::to_string(port)};
        Skoncenie k = spusti(hra, "", 90);
        dost = true;
        zly.join();
        close(s);
        EXPECT_TRUE(k.skoncil);
        EXPECT_EQ(k.status, 1);
        EXPECT_NE(k.chyby.find(zaplava ? ": the answer is over 1048576 bytes (asked twice"
                                       : ": no answer within 20 s (asked twice, "),
                  std::string::npos)
            << k.chyby;
        // The wait is told as it goes, counted over both tries.
        if (!zaplava) {
            for (const char *s : {"2", "12", "22", "32"}) {
                EXPECT_NE(k.chyby.find(std::string(": waiting for the server's answer, ") + s +
                                       " s so far\n"),
                          std::string::npos)
                    << k.chyby;
            }
        }
    }
}

namespace {

// A connection from a loopback address of its own, not yet connected.
int spoj_z(const std::string &odkial, int port) {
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

// Room for a few thousand connections in this process.
void viac_suborov() {
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
}

} // namespace

// Clients that trickle their request a byte a second, and clients kept
// alive after one answer, cost the server a socket each and no worker: an
// honest game is submitted while every one of them is still open, and then
// the server closes each at its deadline. From one address, a few are
// held and the rest told to come back.
TEST(Server, SlowAndIdleClientsHoldASocketAndNoWorker) {
    viac_suborov();
    Adresar dir;
    Server s(dir.cesta + "/v.db");
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    struct Klient {
        int fd;
        int skupina; // 0: trickles from one address; 1: trickles from many; 2: idle
        std::string prijate;
        bool zatvorene = false;
    };
    std::vector<Klient> k;
    for (int i = 0; i < 500; ++i) {
        k.push_back({spoj_z("127.0.0.2", s.port), 0, {}});
        k.push_back({spoj_z("127.0.1." + std::to_string(1 + i / 2), s.port), 1, {}});
        k.push_back({spoj_z("127.0.2." + std::to_string(1 + i / 2), s.port), 2, {}});
    }
    for (const Klient &c : k) ASSERT_GE(c.fd, 0) << std::strerror(errno);
    const std::string pomaly =
        "POST /api/v1/vysledky HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain";
    const std::string necinny = "GET /api/v1/zdravie HTTP/1.1\r\nHost: x\r\n\r\n";
    auto precitaj = [&](int cakaj_ms) { // what came, and which closed
        std::vector<pollfd> f;
        for (const Klient &c : k) f.push_back({c.zatvorene ? -1 : c.fd, POLLIN, 0});
        if (poll(f.data(), f.size(), cakaj_ms) <= 0) return;
        for (size_t i = 0; i < f.size(); ++i) {
            if (!(f[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char b[4096];
            const ssize_t r = read(k[i].fd, b, sizeof b);
            if (r > 0)
                k[i].prijate.append(b, static_cast<size_t>(r));
            else if (r == 0 || errno != EAGAIN)
                k[i].zatvorene = true;
        }
    };
    auto otvorene = [&](int skupina) {
        return std::count_if(k.begin(), k.end(),
                             [&](const Klient &c) { return c.skupina == skupina && !c.zatvorene; });
    };
    // Every connection made and its first bytes sent, the idle ones answered.
    for (int krok = 0; krok < 200; ++krok) {
        std::vector<pollfd> f;
        for (const Klient &c : k) f.push_back({c.fd, POLLOUT, 0});
        poll(f.data(), f.size(), 100);
        if (std::all_of(f.begin(), f.end(), [](const pollfd &p) { return p.revents & POLLOUT; }))
            break;
    }
    for (Klient &c : k) {
        const std::string &co = c.skupina == 2 ? necinny : pomaly;
        ASSERT_EQ(send(c.fd, co.data(), c.skupina == 2 ? co.size() : 1, MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.skupina == 2 ? co.size() : 1));
    }
    // Bounded: 20 s for every answer and every refusal to come.
    for (const auto do_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < do_;) {
        precitaj(100);
        if (otvorene(0) <= 64 && std::all_of(k.begin(), k.end(), [](const Klient &c) {
                return c.skupina != 2 || c.prijate.find("\r\n\r\n") != std::string::npos;
            }))
            break;
    }

    // An honest game, from an address of its own, while all are open.
    {
        httplib::Client c = s.klient();
        const Listok l = novy(c);
        const auto r = podaj(c, l.id, zahraj_nahraj(l.seed).nahravka);
        ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
        ASSERT_EQ(kod(c.Get("/api/v1/desat")), 200);
    }
    precitaj(0);
    EXPECT_EQ(otvorene(0), 64); // the cap of one address
    EXPECT_EQ(otvorene(1), 500);
    EXPECT_EQ(otvorene(2), 500);

    // A byte a second from the slow ones, until the server has closed all.
    for (size_t b = 1; b < pomaly.size() && (otvorene(0) || otvorene(1) || otvorene(2)); ++b) {
        for (Klient &c : k)
            if (c.skupina != 2 && !c.zatvorene) (void)!send(c.fd, &pomaly[b], 1, MSG_NOSIGNAL);
        const auto do_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < do_) precitaj(100);
    }
    EXPECT_EQ(otvorene(0) + otvorene(1) + otvorene(2), 0)
        << "still open after " << pomaly.size() << " s";
    int odmietnute = 0;
    for (const Klient &c : k) {
        if (c.skupina == 2) {
            EXPECT_TRUE(c.prijate.starts_with("HTTP/1.1 200")) << c.prijate;
        } else if (!c.prijate.empty()) {
            ++odmietnute;
            EXPECT_TRUE(c.prijate.starts_with("HTTP/1.1 503")) << c.prijate;
            EXPECT_NE(c.prijate.find("Retry-After: 5"), std::string::npos) << c.prijate;
        }
        close(c.fd);
    }
    EXPECT_EQ(odmietnute, 500 - 64);
    // And the server still answers.
    EXPECT_EQ(kod(s.klient().Get("/api/v1/zdravie")), 200);
}

// The costliest recording the bounds allow (a megabyte of line ends, which
// rests past the last day) is replayed once for its ticket, and replays in
// all keep to their share of the cores even with no limit an address: over
// it, a submission is told to wait, its ticket unspent.
TEST(Server, ReplaysInAllKeepToTheirShareOfTheCores) {
    Adresar dir;
    // A server of one core, whose share is spent by a few replays whatever
    // the machine: it takes its cores from the mask it starts with.
    cpu_set_t vsetky, jedno;
    ASSERT_EQ(sched_getaffinity(0, sizeof vsetky, &vsetky), 0);
    CPU_ZERO(&jedno);
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &vsetky)) {
            CPU_SET(i, &jedno);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof jedno, &jedno), 0);
    Server s(dir.cesta + "/v.db", {"--rate", "0", "--replay-share", "1"});
    sched_setaffinity(0, sizeof vsetky, &vsetky);
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    auto drahe = [](uint32_t seed) {
        // The intro's Enter, nothing taken from the bank, and Enter to the end.
        return hlavicka(seed, false) + "v 100 " +
               hex("\n0\n" + std::string(strop_bajtov - 3, '\n')) + "\n";
    };
    auto posli = [&](const Listok &l) {
        return c.Post("/api/v1/vysledky", {{"Authorization", "Bearer " + l.id}}, drahe(l.seed),
                      "text/plain");
    };
    std::optional<Listok> cakal, prvy;
    int po = 0;
    for (int i = 0; i < 300 && !cakal; ++i) {
        const Listok l = novy(c);
        const auto r = posli(l);
        ASSERT_TRUE(r);
        if (r->status == 429) {
            EXPECT_EQ(telo(r).value("chyba", ""), "the server is busy replaying games; wait");
            po = std::stoi(r->get_header_value("Retry-After"));
            cakal = l;
            break;
        }
        ASSERT_EQ(r->status, 422) << r->body;
        EXPECT_TRUE(telo(r).value("chyba", "").starts_with("the recording is too long: "))
            << r->body;
        if (i == 0) { // once a ticket
            EXPECT_EQ(kod(posli(l)), 409);
            prvy = l;
        }
    }
    ASSERT_TRUE(cakal) << "no submission was told to wait";
    ASSERT_GE(po, 1);
    // While it is spent, what needs no replay is answered as ever: a spent
    // ticket, an unknown one.
    EXPECT_EQ(kod(posli(*prvy)), 409);
    EXPECT_EQ(kod(posli(Listok{std::string(32, 'f'), 0})), 404);
    std::this_thread::sleep_for(std::chrono::seconds(po));
    const auto r = posli(*cakal);
    EXPECT_EQ(kod(r), 422) << (r ? r->body : "");
}

namespace {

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
std::string zivo(const std::string &h) {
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
std::string ulozena(httplib::Client &c, int64_t id) {
    const auto r = c.Get("/api/v1/vysledky/" + std::to_string(id) + "/nahravka");
    return r && r->status == 200 ? r->body : std::string();
}

httplib::Result pripis(httplib::Client &c, const std::string &listok, size_t od,
                       const std::string &riadky) {
    return c.Post("/api/v1/zive?od=" + std::to_string(od), {{"Authorization", "Bearer " + listok}},
                  riadky, "text/plain");
}

} // namespace

// A live game's batches are taken once at the offset each names: one sent
// again adds nothing, one overlapping adds what is new, a gap, a rewrite
// is refused with the length held, a table (its author's own) refused.
// Watchers that join at the start, halfway and after the end all see the
// recording as it was ranked, with the world's table, and the end with
// its rank.
TEST_P(Databazy, ALiveGameIsTakenOnceAtItsOffsetAndWatchedAsItIsPlayed) {
    Server s(nova());
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    const Listok l = novy(c);
    const std::string odohrana = zahraj_nahraj(l.seed).nahravka, h = zivo(odohrana);
    ASSERT_NE(h, odohrana); // its end read a table
    const size_t a = h.find('\n', h.find("\nv ") + 1) + 1, b = h.find('\n', h.size() / 2) + 1;
    auto r = pripis(c, l.id, 0, h.substr(0, a));
    ASSERT_EQ(kod(r), 200) << (r ? r->body : "");
    const int64_t id = telo(r)["id"];
    Sledovatel od_zaciatku(s.port, id);
    const struct {
        const char *co;
        size_t od;
        std::string riadky;
        int kod;
        int64_t dlzka;
    } pripady[] = {
        {"the first batch again", 0, h.substr(0, a), 200, static_cast<int64_t>(a)},
        {"a gap", b, h.substr(b), 409, static_cast<int64_t>(a)},
        {"a rewrite", 0, "x" + h.substr(1, a - 1), 409, static_cast<int64_t>(a)},
        {"a line cut short", a, h.substr(a, 5), 400, 0},
        {"a ticket in its lines", a, "l " + l.id + "\n", 400, 0},
        {"a table in its lines", a, "t nova\n", 400, 0},
        {"a save's failure in its lines", a, "z HACKER\n", 400, 0},
        {"overlapping what it holds", a - 10, h.substr(a - 10, b - a + 10), 200,
         static_cast<int64_t>(b)},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.co);
        r = pripis(c, l.id, p.od, p.riadky);
        ASSERT_EQ(kod(r), p.kod) << (r ? r->body : "");
        if (p.dlzka) {
            EXPECT_EQ(telo(r)["dlzka"], p.dlzka) << r->body;
        }
    }
    EXPECT_EQ(kod(pripis(c, std::string(32, 'a'), 0, h.substr(0, a))), 404);
    Sledovatel v_polovici(s.port, id);
    // One that comes back says where it stopped, as ?od= does.
    Sledovatel znova(s.port, id, 20, "Last-Event-ID: " + std::to_string(a) + "\r\n");
    // Listed while it is played, as far as its lines go.
    json zoznam;
    for (int i = 0; i < 100; ++i) { // until the three watchers are counted
        zoznam = telo(c.Get("/api/v1/zive"));
        if (zoznam["hry"].size() == 1 && zoznam["hry"][0]["divaci"] == 3) break;
        usleep(20000);
    }
    ASSERT_EQ(zoznam["hry"].size(), 1u) << zoznam;
    EXPECT_EQ(zoznam["hry"][0]["id"], id);
    EXPECT_EQ(zoznam["hry"][0]["divaci"], 3);
    EXPECT_GT(zoznam["hry"][0]["den"].get<int64_t>(), 1);
    EXPECT_LT(zoznam["hry"][0]["ostava"].get<int64_t>(), 40000);
    ASSERT_EQ(kod(pripis(c, l.id, b, h.substr(b))), 200);

    r = podaj(c, l.id, odohrana);
    ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
    const int64_t vid = telo(r)["id"];
    EXPECT_EQ(kod(pripis(c, l.id, h.size(), "v 1 0a\n")), 409);
    EXPECT_TRUE(telo(c.Get("/api/v1/zive"))["hry"].empty());
    Sledovatel po_konci(s.port, id);
    const std::string ranked = ulozena(c, vid);
    ASSERT_TRUE(ranked.starts_with(h)) << ranked.substr(h.size() > 100 ? h.size() - 100 : 0);
    for (Sledovatel *w : {&od_zaciatku, &v_polovici, &po_konci}) {
        const auto [n, koniec] = w->precitane();
        EXPECT_EQ(n, ranked) << w->surove.substr(0, 300);
        const json j = json::parse(koniec, nullptr, false);
        ASSERT_TRUE(j.is_object()) << koniec;
        EXPECT_EQ(j.value("id", int64_t{0}), vid) << koniec;
        EXPECT_EQ(j.value("poradie", 0), 1) << koniec;
    }
    EXPECT_EQ(znova.precitane().first, ranked.substr(a));
    // What a watcher got replays as the ranked game does.
    Adresar dir;
    zapis_subor(dir.cesta + "/z.vandrola", po_konci.precitane().first);
    Spustenie pozri;
    pozri.argv = {PROGRAM, "--replay", dir.cesta + "/z.vandrola", "--speed", "0"};
    const Skoncenie k = spusti(pozri, "");
    zapis_subor(dir.cesta + "/h.vandrola", ranked);
    pozri.argv[2] = dir.cesta + "/h.vandrola";
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(k.von, spusti(pozri, "").von);
}

namespace {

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
ZivaKonzola do_polovice(const Server &s, const std::string &hra) {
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

} // namespace

// A console game for the world table is watched as it is played: its lines
// reach the server a batch a second, a watcher who joins halfway gets the
// game so far at once and then the rest, and ends with the game's result;
// what it got is the game's own recording, byte for byte.
// The server killed during live games: every batch it acknowledged is
// there when it is back, and the games go on from where it had them.
TEST_P(Databazy, LiveGamesOutliveTheServersKill) {
    const std::string db = nova();
    auto s = std::make_unique<Server>(db);
    ASSERT_GT(s->port, 0) << s->p->chybovy;
    httplib::Client c = s->klient();
    struct Hra {
        Listok l;
        std::string h;
        size_t pol = 0;
        int64_t id = 0;
    };
    std::vector<Hra> hry(3);
    for (Hra &g : hry) {
        g.l = novy(c);
        g.h = zivo(zahraj_nahraj(g.l.seed).nahravka);
        g.pol = g.h.find('\n', g.h.size() / 2) + 1;
        auto r = pripis(c, g.l.id, 0, g.h.substr(0, g.pol));
        ASSERT_EQ(kod(r), 200);
        g.id = telo(r)["id"];
    }
    kill(s->p->pid, SIGKILL);
    s->p->dokonci();
    s = std::make_unique<Server>(db);
    ASSERT_GT(s->port, 0) << s->p->chybovy;
    httplib::Client c2 = s->klient();
    EXPECT_EQ(telo(c2.Get("/api/v1/zive"))["hry"].size(), hry.size());
    for (Hra &g : hry) {
        Sledovatel w(s->port, g.id);
        // Where the server had it: its first batch sent again adds nothing.
        auto r = pripis(c2, g.l.id, 0, g.h.substr(0, g.h.find('\n') + 1));
        EXPECT_EQ(kod(r), 200);
        EXPECT_EQ(telo(r)["dlzka"], static_cast<int64_t>(g.pol));
        ASSERT_EQ(kod(pripis(c2, g.l.id, g.pol, g.h.substr(g.pol))), 200);
        r = podaj(c2, g.l.id, g.h);
        ASSERT_EQ(kod(r), 201);
        EXPECT_EQ(w.precitane().first, ulozena(c2, telo(r)["id"]));
    }
}

// A game left unfinished ends for its watchers when its ticket expires:
// they are told it was abandoned, and it is listed no more.
TEST_P(Databazy, AWatchedGameWhoseTicketExpiresEndsAsAbandoned) {
    const std::string db = nova();
    Server s(db);
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    const Listok l = novy(c);
    const std::string h = zahraj_nahraj(l.seed).nahravka;
    const size_t a = h.find('\n', h.find("\nv ") + 1) + 1;
    auto r = pripis(c, l.id, 0, h.substr(0, a));
    ASSERT_EQ(kod(r), 200);
    const int64_t id = telo(r)["id"];
    Sledovatel w(s.port, id, 60);
    for (int i = 0; i < 100 && telo(c.Get("/api/v1/zive"))["hry"][0].value("divaci", 0) < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string prepadol =
        "UPDATE listky SET plati_do = " + std::to_string(std::time(nullptr) - 3600) +
        " WHERE id = '" + l.id + "'";
    if (GetParam() == "postgres") {
        ASSERT_TRUE(sql(db, prepadol));
    } else {
        sqlite3 *d = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &d), SQLITE_OK);
        sqlite3_busy_timeout(d, 10000);
        ASSERT_EQ(sqlite3_exec(d, prepadol.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(d);
    }
    const auto [riadky, koniec] = w.precitane();
    EXPECT_EQ(riadky, h.substr(0, a));
    EXPECT_EQ(koniec, R"({"opustena":true})");
    EXPECT_TRUE(telo(c.Get("/api/v1/zive"))["hry"].empty());
}

TEST(Server, AConsoleGameIsWatchedLiveAsItIsPlayed) {
    Adresar dir;
    Server s(dir.cesta + "/v.db");
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    const std::string hra = dir.cesta + "/hra";
    ZivaKonzola z = do_polovice(s, hra);
    ASSERT_TRUE(z.p) << z.hra;
    Proces &p = *z.p;
    const std::string &vstup = z.vstup;
    const size_t polovica = z.polovica;
    httplib::Client c = s.klient();
    const json zoznam = z.hra;
    const int64_t id = zoznam["hry"][0]["id"];
    Sledovatel w(s.port, id);
    // The console lists it, and follows it from another process.
    const std::string url = "http://127.0.0.1:" + std::to_string(s.port);
    Spustenie zoznam_hier;
    zoznam_hier.argv = {PROGRAM, "--server", url, "--watch"};
    Skoncenie k = spusti(zoznam_hier, "");
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_NE(k.von.find("Hry, ktoré sa práve hrajú:\n  číslo     deň  ostáva km  divákov\n"),
              std::string::npos)
        << k.von;
    EXPECT_NE(k.von.find("--watch ČÍSLO\n"), std::string::npos) << k.von;
    Spustenie sledovanie;
    sledovanie.argv = {PROGRAM, "--server", url, "--watch", std::to_string(id)};
    Proces divak(sledovanie);
    p.pis(vstup.substr(polovica));
    k = p.dokonci(30);
    EXPECT_EQ(k.status, 0) << k.chyby;
    const auto [riadky, koniec] = w.precitane();
    const json j = json::parse(koniec, nullptr, false);
    EXPECT_EQ(j.value("poradie", 0), 1) << koniec;
    EXPECT_EQ(riadky, ulozena(c, j.value("id", int64_t{0})));
    // What the console's watcher saw is the recording's replay.
    const Skoncenie videl = divak.dokonci(30);
    EXPECT_EQ(videl.status, 0) << videl.chyby;
    Spustenie pozri;
    pozri.argv = {PROGRAM, "--replay", hra + "/hra.vandrola", "--speed", "0"};
    EXPECT_EQ(videl.von, spusti(pozri, "").von);
}

namespace {

// A live game of the scripted player's begun through `c`: its ticket, its
// lines as a live game holds them, where its first batch and its half end,
// and its id (0: it was refused).
struct ZivaHra {
    Listok l;
    std::string h;
    size_t prva = 0, druha = 0;
    int64_t id = 0;
};
ZivaHra zacni_zivu(httplib::Client &c) {
    ZivaHra z;
    z.l = novy(c);
    z.h = zivo(zahraj_nahraj(z.l.seed).nahravka);
    z.prva = z.h.find('\n', z.h.find("\nv ") + 1) + 1;
    z.druha = z.h.find('\n', z.h.size() / 2) + 1;
    const auto r = pripis(c, z.l.id, 0, z.h.substr(0, z.prva));
    if (kod(r) == 200) z.id = telo(r)["id"];
    return z;
}

} // namespace

// Two servers on one PostgreSQL: a game added to through one is watched
// through the other, lines and end, and its watchers stay with it when the
// server it was played through is killed and the game goes on through a
// new one.
TEST_P(Zdielana, AGamePlayedThroughOneServerIsWatchedThroughAnother) {
    const std::string db = nova();
    auto a = std::make_unique<Server>(db);
    Server b(db);
    ASSERT_GT(a->port, 0);
    ASSERT_GT(b.port, 0);
    httplib::Client c = a->klient();
    const ZivaHra z = zacni_zivu(c);
    ASSERT_GT(z.id, 0);
    const auto &[l, h, prva, druha, id] = z;
    Sledovatel od_zaciatku(b.port, id);
    httplib::Client cb = b.klient();
    for (int i = 0; i < 100 && telo(cb.Get("/api/v1/zive"))["hry"][0]["divaci"] != 1; ++i)
        usleep(20000); // bounded: two seconds for the watcher to be counted
    ASSERT_EQ(kod(pripis(c, l.id, prva, h.substr(prva, druha - prva))), 200);
    Sledovatel v_polovici(b.port, id);
    for (int i = 0; i < 100 && telo(cb.Get("/api/v1/zive"))["hry"][0]["divaci"] != 2; ++i)
        usleep(20000);
    kill(a->p->pid, SIGKILL);
    a->p->dokonci();
    a = std::make_unique<Server>(db);
    ASSERT_GT(a->port, 0);
    httplib::Client c2 = a->klient();
    ASSERT_EQ(kod(pripis(c2, l.id, druha, h.substr(druha))), 200);
    const auto r = podaj(c2, l.id, h);
    ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
    for (Sledovatel *w : {&od_zaciatku, &v_polovici}) {
        const auto [n, koniec] = w->precitane();
        EXPECT_EQ(n, ulozena(c2, telo(r)["id"])) << w->surove.substr(0, 300);
        const json j = json::parse(koniec, nullptr, false);
        ASSERT_TRUE(j.is_object()) << koniec;
        EXPECT_EQ(j.value("id", int64_t{0}), telo(r)["id"].get<int64_t>());
    }
}

namespace {

// Two megabytes of lines within the core's megabyte of input, in batches:
// the intro's Enter, nothing from the bank, then Enter after Enter, 4 KiB
// a read.
std::vector<std::string> dlha_hra(uint32_t seed) {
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
int necitajuci(const std::string &odkial, int port, const std::string &cesta) {
    const int k = spoj_z(odkial, port);
    const int malo = 4096;
    setsockopt(k, SOL_SOCKET, SO_RCVBUF, &malo, sizeof malo);
    const std::string q = "GET " + cesta + " HTTP/1.1\r\nHost: x\r\n\r\n";
    pollfd f{k, POLLOUT, 0};
    poll(&f, 1, 5000);
    return send(k, q.data(), q.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(q.size()) ? k : -1;
}

} // namespace

// 100 watchers of one game at once see it whole, while watchers that never
// read are dropped once their buffer fills: the game's batches are taken
// all the same, and the others miss nothing.
TEST(Server, WatchersThatNeverReadAreDroppedAndTheOthersMissNothing) {
    viac_suborov();
    Adresar dir;
    // All from one address: no cap on that.
    Server s(dir.cesta + "/v.db", {"--rate", "0", "--per-address", "0"});
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    const Listok l = novy(c);
    const std::vector<std::string> davky = dlha_hra(l.seed);
    auto r = pripis(c, l.id, 0, davky[0]);
    ASSERT_EQ(kod(r), 200) << (r ? r->body : "");
    const int64_t id = telo(r)["id"];
    std::vector<std::unique_ptr<Sledovatel>> citaju;
    for (int i = 0; i < 100; ++i) citaju.push_back(std::make_unique<Sledovatel>(s.port, id));
    std::vector<int> necitaju;
    for (int i = 0; i < 10; ++i) {
        necitaju.push_back(necitajuci("127.0.3." + std::to_string(i + 1), s.port,
                                      "/api/v1/zive/" + std::to_string(id)));
        ASSERT_GE(necitaju.back(), 0);
    }
    for (int i = 0; i < 250; ++i) { // bounded: five seconds for all to be counted
        const json z = telo(c.Get("/api/v1/zive"));
        if (z["hry"].size() == 1 && z["hry"][0]["divaci"] == 110) break;
        usleep(20000);
    }
    std::string spolu = davky[0];
    for (size_t i = 1; i < davky.size(); ++i) {
        r = pripis(c, l.id, spolu.size(), davky[i]);
        ASSERT_EQ(kod(r), 200) << (r ? r->body : "");
        spolu += davky[i];
    }
    // Those that never read are gone; the game ends for the rest.
    for (int i = 0; i < 500; ++i) { // bounded: ten seconds
        const json z = telo(c.Get("/api/v1/zive"));
        if (z["hry"].size() == 1 && z["hry"][0]["divaci"] <= 100) break;
        usleep(20000);
    }
    EXPECT_EQ(telo(c.Get("/api/v1/zive"))["hry"][0]["divaci"], 100);
    r = podaj(c, l.id, spolu);
    EXPECT_EQ(kod(r), 422) << (r ? r->body : ""); // it rests past the last day
    for (auto &w : citaju) {
        const auto [n, koniec] = w->precitane();
        EXPECT_EQ(n.size(), spolu.size());
        EXPECT_TRUE(n == spolu);
        EXPECT_EQ(koniec, "{\"opustena\":true}");
    }
    for (int k : necitaju) {
        // What the server sent before it gave up on it: less than the game.
        std::string b(1 << 16, '\0');
        size_t prislo = 0;
        ssize_t n = 0;
        for (pollfd f{k, POLLIN, 0};
             poll(&f, 1, 200) == 1 && (n = read(k, b.data(), b.size())) > 0;)
            prislo += static_cast<size_t>(n);
        EXPECT_LT(prislo, spolu.size());
        close(k);
    }
}

// A world game killed as it is played is played on for its own ticket:
// the ticket was kept by its seed, readable by the player alone, the live
// game goes on where the server had it, the journey is ranked once, and
// the ticket is given up at its end.
TEST(Server, AWorldGameKilledIsResumedForItsTicketAndRanked) {
    Adresar dir;
    Server s(dir.cesta + "/v.db");
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    const std::string url = "http://127.0.0.1:" + std::to_string(s.port);
    const std::string hra = dir.cesta + "/hra";
    ZivaKonzola z = do_polovice(s, hra);
    ASSERT_TRUE(z.p) << z.hra;
    auto &p = z.p;
    const std::string &seed = z.seed, &vstup = z.vstup, &n = z.hlavicka;
    const size_t polovica = z.polovica;
    httplib::Client c = s.klient();
    const json zoznam = z.hra;
    kill(p->pid, SIGKILL);
    p->dokonci();
    const std::string listok = hra + "/.local/state/vandrola/hra-" + seed + ".listok";
    struct stat st {};
    ASSERT_EQ(stat(listok.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Spustenie dalej;
    dalej.argv = {PROGRAM, "--server", url, "--resume", "hra.vandrola"};
    dalej.adresar = hra;
    const Skoncenie k = spusti(dalej, vstup.substr(polovica), 30);
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_NE(k.von.find("Automat"), std::string::npos);
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky"))["spolu"], 1);
    EXPECT_TRUE(telo(c.Get("/api/v1/zive"))["hry"].empty());
    EXPECT_NE(stat(listok.c_str(), &st), 0); // given up
    Sledovatel w(s.port, zoznam["hry"][0]["id"].get<int64_t>());
    EXPECT_EQ(w.precitane().first,
              ulozena(c, telo(c.Get("/api/v1/vysledky"))["vysledky"][0]["id"].get<int64_t>()));
    // Without its ticket, a world game is not played on.
    zapis_subor(hra + "/ina.vandrola", n);
    dalej.argv[4] = "ina.vandrola";
    const Skoncenie bez = spusti(dalej, "", 10);
    EXPECT_EQ(bez.status, 1);
    EXPECT_EQ(bez.chyby,
              "vandrola: ina.vandrola: no ticket of " + url + " is kept for this game\n");
}

namespace {

// The server's resident memory, in bytes.
int64_t pamat_procesu(pid_t pid) {
    const std::string s = obsah("/proc/" + std::to_string(pid) + "/status");
    const size_t i = s.find("VmRSS:");
    return i == std::string::npos ? 0 : std::stoll(s.substr(i + 6)) * 1024;
}

// A request from the loopback address `odkial`, its status and its body.
std::pair<int, json> z_adresy(int port, const std::string &odkial, const std::string &metoda,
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

} // namespace

// 64 watchers of a long game that never read hold one copy of it among
// them, not one each; once they have closed their end, none of them is
// counted, though the game adds nothing that would find them gone.
TEST(Server, SilentWatchersOfALongGameShareOneCopyAndTheGoneAreNotCounted) {
    viac_suborov();
    Adresar dir;
    const char *asan = std::getenv("ASAN_OPTIONS");
    Server s(dir.cesta + "/v.db", {"--rate", "0", "--per-address", "0"},
             {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":quarantine_size_mb=4"});
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    const Listok l = novy(c);
    std::string spolu;
    int64_t id = 0;
    for (const std::string &d : dlha_hra(l.seed)) {
        const auto r = pripis(c, l.id, spolu.size(), d);
        ASSERT_EQ(kod(r), 200) << (r ? r->body : "");
        id = telo(r)["id"];
        spolu += d;
    }
    ASSERT_GT(spolu.size(), 1900000u);
    auto divakov = [&] {
        const json z = telo(c.Get("/api/v1/zive"));
        return z["hry"].size() == 1 ? z["hry"][0].value("divaci", -1) : -1;
    };
    const int64_t pred = pamat_procesu(s.p->pid);
    std::vector<int> necitaju;
    for (int i = 0; i < 64; ++i) {
        necitaju.push_back(necitajuci("127.0.4." + std::to_string(i + 1), s.port,
                                      "/api/v1/zive/" + std::to_string(id)));
        ASSERT_GE(necitaju.back(), 0);
    }
    for (int i = 0; i < 250 && divakov() != 64; ++i) usleep(20000); // bounded: five seconds
    ASSERT_EQ(divakov(), 64);
    usleep(300000); // their queues filled as far as they will
    const int64_t narast = pamat_procesu(s.p->pid) - pred;
    // A copy each would be 64 times the game's events, over 130 MB.
    EXPECT_LT(narast, 40 << 20) << "the server grew by " << narast << " bytes";
    std::printf("64 silent watchers of a game of %zu bytes: the server grew by %lld KiB\n",
                spolu.size(), static_cast<long long>(narast / 1024));
    for (int k : necitaju) close(k);
    for (int i = 0; i < 250 && divakov() != 0; ++i) usleep(20000); // bounded: five seconds
    EXPECT_EQ(divakov(), 0);
}

// The lobby holds every game being played, a page at a time, the last added
// to first; a game with no reads yet is not listed, and one address holds a
// bounded number of games in progress, so none can push the others out.
TEST(Server, TheLobbyIsPagedByTheLastBatchAndNoAddressFillsIt) {
    Adresar dir;
    Server s(dir.cesta + "/v.db");
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    auto hra_z = [&](const std::string &odkial, bool citanie) {
        const Listok l = novy(c);
        std::string riadky = hlavicka(l.seed, false);
        if (citanie) riadky += riadok_vstupu(100, "\n");
        auto [k, j] = z_adresy(s.port, odkial, "POST", "/api/v1/zive?od=0", l.id, riadky);
        return std::make_tuple(k, j.is_object() ? j.value("id", int64_t{0}) : 0, l, riadky);
    };
    std::vector<int64_t> hry;
    for (int a = 1; a <= 27; ++a)
        for (int i = 0; i < 4; ++i) {
            const auto [k, id, l, riadky] = hra_z("127.0.6." + std::to_string(a), true);
            ASSERT_EQ(k, 200);
            hry.push_back(id);
        }
    const auto [k5, id5, l5, r5] = hra_z("127.0.6.1", true);
    EXPECT_EQ(k5, 429);
    const auto [k0, id0, l0, r0] = hra_z("127.0.6.30", false);
    EXPECT_EQ(k0, 200);
    // The first game added to again, a second later: it comes first.
    const auto [kp, idp, lp, rp] = hra_z("127.0.6.31", true);
    ASSERT_EQ(kp, 200);
    sleep(1);
    ASSERT_EQ(kod(pripis(c, lp.id, rp.size(), riadok_vstupu(200, "0\n"))), 200);

    json prva = telo(c.Get("/api/v1/zive")), druha = telo(c.Get("/api/v1/zive?strana=2"));
    ASSERT_EQ(prva["hry"].size(), 100u) << prva;
    ASSERT_EQ(druha["hry"].size(), 9u) << druha;
    EXPECT_EQ(prva["spolu"], 109);
    EXPECT_EQ(prva["hry"][0]["id"], idp);
    std::set<int64_t> videne;
    for (const json *j : {&prva, &druha})
        for (const json &h : (*j)["hry"]) videne.insert(h["id"].get<int64_t>());
    EXPECT_EQ(videne.size(), 109u);
    EXPECT_FALSE(videne.contains(id0));
    for (int64_t id : hry) EXPECT_TRUE(videne.contains(id)) << id;
    EXPECT_EQ(kod(c.Get("/api/v1/zive?strana=0")), 400);
}

// News between servers is only where to look: a notification anyone on the
// database may send with a negative offset, or an end for a game still
// played, stops no server and ends no game. A batch sent while a server was
// listening again reaches its watchers without waiting for the next one.
TEST_P(Zdielana, ANotificationFromAnyoneStopsNoServerAndEndsNoGame) {
    const std::string db = nova();
    Server a(db), b(db);
    ASSERT_GT(a.port, 0);
    ASSERT_GT(b.port, 0);
    httplib::Client c = a.klient(), cb = b.klient();
    const ZivaHra z = zacni_zivu(c);
    ASSERT_GT(z.id, 0);
    const auto &[l, h, prva, druha, id] = z;
    Sledovatel w(b.port, id, 10);
    for (int i = 0; i < 100 && telo(cb.Get("/api/v1/zive"))["hry"][0]["divaci"] != 1; ++i)
        usleep(20000); // bounded: two seconds for the watcher to be counted
    const std::string i = std::to_string(id);
    for (const std::string &zla : {"r 00000000 " + i + " -5", "k 00000000 " + i + " 0",
                                   "r 00000000 " + i + " 99999999999999999999", std::string("r x")})
        ASSERT_TRUE(sql(db, "NOTIFY zive, '" + zla + "'")) << zla;
    // The listening connections broken, and a batch sent before they are back.
    ASSERT_TRUE(sql(db, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                        " WHERE query = 'LISTEN zive'"));
    ASSERT_EQ(kod(pripis(c, l.id, prva, h.substr(prva, druha - prva))), 200);
    const auto [n, koniec] = w.precitane(); // after its ten seconds
    EXPECT_EQ(n.size(), druha);
    EXPECT_TRUE(n == h.substr(0, druha));
    EXPECT_EQ(koniec, "");
    EXPECT_EQ(kod(cb.Get("/api/v1/zdravie")), 200);
    EXPECT_EQ(telo(cb.Get("/api/v1/zive"))["hry"].size(), 1u);
    EXPECT_TRUE(b.p->cakaj("ignored a malformed notification", 5, true)) << b.p->chybovy;
}

// An IPv6 address to listen on is written as a URL writes it.
TEST(Server, ItListensOnIPv6InBrackets) {
    const int k = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ma = k >= 0 && bind(k, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (k >= 0) close(k);
    if (!ma) GTEST_SKIP() << "this machine has no IPv6 loopback";
    Adresar dir;
    Spustenie s;
    s.argv = {SERVER, "--listen", "[::1]:0", "--db", dir.cesta + "/v.db"};
    Proces p(s);
    ASSERT_TRUE(p.cakaj("listening on [::1]:", 20, true)) << p.chybovy;
    p.cakaj("\n", 5, true);
    const int port = std::stoi(p.chybovy.substr(p.chybovy.find("[::1]:") + 6));
    httplib::Client c("::1", port);
    const auto r = c.Get("/api/v1/zdravie");
    EXPECT_EQ(kod(r), 200);
}

// A watcher whose server goes away keeps trying from the bytes it had: a
// server back on its address (with its database) is followed to the game's
// end as a replay shows it; one that no longer has the game is said so,
// with status 1, not shown as an end.
TEST(Server, AWatcherWhoseServerGoesAwayTriesAgainAndSaysWhenItIsLost) {
    Adresar dir;
    const std::string db = dir.cesta + "/v.db";
    auto s = std::make_unique<Server>(db);
    ASSERT_GT(s->port, 0) << s->p->chybovy;
    const std::string port = std::to_string(s->port), url = "http://127.0.0.1:" + port;
    const std::vector<std::string> tu = {"--rate", "0", "--listen", "127.0.0.1:" + port};
    Adresar druha;
    for (const std::string &kam : {db, druha.cesta + "/iny.db"}) {
        SCOPED_TRACE(kam);
        httplib::Client c = s->klient();
        const Listok l = novy(c);
        const std::string odohrana = zahraj_nahraj(l.seed).nahravka, h = zivo(odohrana);
        const size_t pol = h.find('\n', h.size() / 2) + 1;
        auto r = pripis(c, l.id, 0, h.substr(0, pol));
        ASSERT_EQ(kod(r), 200);
        const int64_t id = telo(r)["id"];
        Spustenie sp;
        sp.argv = {PROGRAM, "--server", url, "--watch", std::to_string(id)};
        Proces divak(sp);
        for (int i = 0; i < 100 && telo(c.Get("/api/v1/zive"))["hry"][0].value("divaci", 0) < 1;
             ++i)
            usleep(20000); // bounded: two seconds for it to be counted
        kill(s->p->pid, SIGKILL);
        s->p->dokonci();
        sleep(2); // it tries meanwhile, and fails
        s = std::make_unique<Server>(kam, tu);
        ASSERT_GT(s->port, 0) << s->p->chybovy;
        if (kam != db) { // the game is not there
            const Skoncenie k = divak.dokonci(30);
            EXPECT_EQ(k.status, 1);
            EXPECT_EQ(k.chyby, "vandrola: " + url + ": game " + std::to_string(id) +
                                   ": the server was lost: HTTP 404\n");
            continue;
        }
        httplib::Client c2 = s->klient();
        ASSERT_EQ(kod(pripis(c2, l.id, pol, h.substr(pol))), 200);
        r = podaj(c2, l.id, odohrana);
        ASSERT_EQ(kod(r), 201) << (r ? r->body : "");
        const Skoncenie k = divak.dokonci(30);
        EXPECT_EQ(k.status, 0) << k.chyby;
        zapis_subor(dir.cesta + "/z.vandrola", ulozena(c2, telo(r)["id"]));
        Spustenie pozri;
        pozri.argv = {PROGRAM, "--replay", dir.cesta + "/z.vandrola", "--speed", "0"};
        EXPECT_EQ(k.von, spusti(pozri, "").von);
    }
}

// A server that sends a stream's head without end holds a watcher to the
// bound of any answer's head: each connection is closed a little past it,
// and the watcher's memory stays small however long the server goes on.
TEST(Server, AStreamsHeadWithoutEndIsCutAtItsBound) {
    const int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(l, 8), 0);
    socklen_t d = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &d);
    std::vector<size_t> poslane;
    std::atomic<bool> dost{false};
    std::thread server([&] {
        for (pollfd f{l, POLLIN, 0}; !dost && poll(&f, 1, 100) >= 0;) {
            if (!(f.revents & POLLIN)) continue;
            const int k = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
            char b[4096];
            (void)!read(k, b, sizeof b);
            const std::string riadok = "X-Vela: " + std::string(1000, 'a') + "\r\n";
            std::string kus = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
            while (kus.size() < 65536) kus += riadok;
            size_t n = 0;
            timeval t{5, 0};
            setsockopt(k, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
            // Up to 256 MiB a connection, as long as the watcher takes it.
            for (ssize_t r = 0; !dost && n < (256u << 20) &&
                                (r = send(k, kus.data(), kus.size(), MSG_NOSIGNAL)) > 0;)
                n += static_cast<size_t>(r);
            poslane.push_back(n);
            close(k);
        }
    });
    Spustenie sp;
    sp.argv = {PROGRAM, "--server", "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)),
               "--watch", "1"};
    Proces divak(sp);
    sleep(3); // a few connections' worth
    const std::string st = obsah("/proc/" + std::to_string(divak.pid) + "/status");
    const size_t i = st.find("VmHWM:");
    ASSERT_NE(i, std::string::npos);
    const long long spicka = std::stoll(st.substr(i + 6)) * 1024;
    kill(divak.pid, SIGKILL);
    divak.dokonci();
    dost = true;
    server.join();
    close(l);
    EXPECT_LT(spicka, 64 << 20);
    ASSERT_FALSE(poslane.empty());
    for (size_t n : poslane) EXPECT_LT(n, 32u << 20);
}

// A large file of the page's folder is read as it is sent: eight clients
// that read nothing of it cost the server a piece of it each, and a HEAD or
// a one-byte range reads no more than it sends.
TEST(Server, ALargeFileIsSentFromTheFileNotHeldWhole) {
    viac_suborov();
    Adresar dir;
    fs_mkdir(dir.cesta + "/web");
    const std::string velky = dir.cesta + "/web/velky.bin";
    const int f = open(velky.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(f, 0);
    ASSERT_EQ(ftruncate(f, 128 << 20), 0); // 128 MiB of a sparse file: no disk
    ASSERT_EQ(pwrite(f, "Z", 1, 1000), 1);
    close(f);
    const char *asan = std::getenv("ASAN_OPTIONS");
    Server s(dir.cesta + "/v.db", {"--rate", "0", "--web", dir.cesta + "/web"},
             {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":quarantine_size_mb=4"});
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    auto r = c.Get("/velky.bin", {{"Range", "bytes=1000-1000"}});
    ASSERT_EQ(kod(r), 206);
    EXPECT_EQ(r->body, "Z");
    r = c.Head("/velky.bin");
    ASSERT_EQ(kod(r), 200);
    EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(128 << 20));
    const int64_t pred = pamat_procesu(s.p->pid);
    std::vector<int> necitaju;
    for (int i = 0; i < 8; ++i) {
        necitaju.push_back(necitajuci("127.0.7." + std::to_string(i + 1), s.port, "/velky.bin"));
        ASSERT_GE(necitaju.back(), 0);
    }
    sleep(1); // each answer as far as its client's buffer lets it go
    const int64_t narast = pamat_procesu(s.p->pid) - pred;
    for (int k : necitaju) close(k);
    // Held whole, it would be a gigabyte.
    EXPECT_LT(narast, 32 << 20) << "the server grew by " << narast << " bytes";
    EXPECT_EQ(kod(c.Get("/api/v1/zdravie")), 200);
}

namespace {

// In a network namespace of its own, with four addresses of one IPv6
// network on its loopback: a server there, and 20 connections from each
// address. How many were told 503, or a negative number when the setting
// up failed.
int z_jednej_siete(const std::string &db) {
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

} // namespace

// Four addresses of one IPv6 network are one client to the cap of an
// address: 80 connections from them, 64 held and 16 told to come back.
TEST(Server, FourAddressesOfOneIPv6NetworkAreOneAddress) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, for a network namespace of its own";
    if (std::system("command -v ip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs ip(8), from iproute2";
    Adresar dir;
    int r[2];
    ASSERT_EQ(pipe(r), 0);
    const pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        close(r[0]);
        const int n = z_jednej_siete(dir.cesta + "/v.db");
        (void)!write(r[1], &n, sizeof n);
        _exit(0);
    }
    close(r[1]);
    int n = -9;
    (void)!read(r[0], &n, sizeof n);
    close(r[0]);
    int st = 0;
    waitpid(p, &st, 0);
    if (n == -1) GTEST_SKIP() << "no network namespace can be made here";
    ASSERT_GE(n, 0) << "the namespace could not be set up (" << n << ")";
    EXPECT_EQ(n, 16);
}
