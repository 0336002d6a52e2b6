// SPDX-License-Identifier: MIT
// vandrola-server as a process. Tickets and results: every endpoint and every bad request, names,
// limits, a ticket submitted twice at once, a kill during submissions, migrations, a world kept by
// the previous release, expiry, durability, the replays' share, a backup while submitting.
#include <filesystem>

#include <pwd.h>

#include "tests/server/server.h"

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
    // At the hour its live game was last added to, as it was kept.
    Server s(db, {"--rate", "0"}, {}, 1800000000);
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
    // A live game's batch is replayed too, out of the same share.
    const Listok z = novy(c);
    const auto b = c.Post("/api/v1/zive?od=0", {{"Authorization", "Bearer " + z.id}},
                          hlavicka(z.seed, false) + riadok_vstupu(1, "\n"), "text/plain");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 429) << b->body;
    EXPECT_EQ(telo(b).value("chyba", ""), "the server is busy replaying games; wait");
    EXPECT_FALSE(b->get_header_value("Retry-After").empty());
    // While it is spent, what needs no replay is answered as ever: a spent
    // ticket, an unknown one.
    EXPECT_EQ(kod(posli(*prvy)), 409);
    EXPECT_EQ(kod(posli(Listok{std::string(32, 'f'), 0})), 404);
    std::this_thread::sleep_for(std::chrono::seconds(po));
    const auto r = posli(*cakal);
    EXPECT_EQ(kod(r), 422) << (r ? r->body : "");
}

// A copy made while 64 clients submit opens as a world of its own and holds
// every result acknowledged before it began; it is synced, its owner's
// alone, and leaves nothing half-made beside it. PostgreSQL is copied by
// its own tools, and a database that is not there is not made to copy it.
TEST(Server, ABackupWhileClientsSubmitHoldsEveryAcknowledgedResult) {
    Adresar dir;
    const std::string db = dir.cesta + "/svet.db", kopia = dir.cesta + "/zaloha.db",
                      synci = dir.cesta + "/synci";
    Server s(db);
    ASSERT_GT(s.port, 0);
    std::vector<std::pair<Listok, std::string>> hry;
    {
        httplib::Client c = s.klient();
        for (int i = 0; i < 256; ++i) {
            const Listok l = novy(c);
            hry.push_back({l, zahraj_nahraj(l.seed).nahravka});
        }
    }
    std::mutex m;
    std::set<int64_t> potvrdene;
    std::atomic<size_t> dalsia{0};
    std::vector<std::thread> t;
    for (int k = 0; k < 64; ++k)
        t.emplace_back([&] {
            httplib::Client c = s.klient();
            for (size_t i; (i = dalsia++) < hry.size();) {
                auto r = podaj(c, hry[i].first.id, hry[i].second);
                if (kod(r) != 201) continue;
                std::lock_guard z(m);
                potvrdene.insert(telo(r)["id"].get<int64_t>());
            }
        });
    // Once some are acknowledged, the copy begins with the rest under way.
    std::set<int64_t> pred;
    for (int i = 0; i < 10000 && pred.size() < 32; ++i) { // bounded: ten seconds
        {
            std::lock_guard z(m);
            pred = potvrdene;
        }
        if (pred.size() < 32) usleep(1000);
    }
    Spustenie z;
    z.argv = {SERVER, "--db", db, "--backup", kopia};
    z.prostredie = {"LD_PRELOAD=" ZASTAV, "VANDROLA_SYNC=" + synci};
    const Skoncenie k = spusti(z, "", 60);
    for (auto &x : t) x.join();
    ASSERT_EQ(k.status, 0) << k.chyby;
    EXPECT_GE(pred.size(), 32u);
    EXPECT_NE(obsah(synci), "<none>"); // the copy and its name on the disk
    struct stat st {};
    ASSERT_EQ(stat(kopia.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto &e : std::filesystem::directory_iterator(dir.cesta))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    Server b(kopia);
    ASSERT_GT(b.port, 0);
    httplib::Client c = b.klient();
    for (int64_t id : pred)
        EXPECT_EQ(kod(c.Get("/api/v1/vysledky/" + std::to_string(id))), 200) << id;

    z.prostredie.clear();
    z.argv = {SERVER, "--db", "postgresql:///svet", "--backup", kopia};
    const Skoncenie pg = spusti(z, "");
    EXPECT_EQ(pg.status, 2);
    EXPECT_NE(pg.chyby.find("pg_dump"), std::string::npos) << pg.chyby;
    // A copy that fails leaves the last one as it was.
    const std::string nie = dir.cesta + "/nie.db", posledna = obsah(kopia);
    z.argv = {SERVER, "--db", nie, "--backup", kopia};
    const Skoncenie ziadna = spusti(z, "");
    EXPECT_EQ(ziadna.status, 1);
    EXPECT_TRUE(ziadna.chyby.starts_with("vandrola-server: " + nie + ": ")) << ziadna.chyby;
    EXPECT_EQ(obsah(nie), "<none>");
    EXPECT_TRUE(obsah(kopia) == posledna);
}

// A player's key through HTTP and the operator's hand as its own process on
// the database a server runs on: a key of the wrong form refused, a keyed
// result naming its player, who is listed; a ban refuses their key's new
// games with its reason and takes their result off the ten; unknown
// targets and missing reasons are told on standard error; the audit lists
// what was done, in order, by whom.
TEST_P(Databazy, TheOperatorsHandActsOnARunningServersWorld) {
    const std::string db = nova();
    Server s(db);
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    std::string kluc;
    for (int i = 0; i < 4; ++i) kluc += "0123456789abcdef";
    for (const char *zly : {R"({"kluc": "xyz"})", R"({"kluc": 7})", "[1]"})
        EXPECT_EQ(kod(c.Post("/api/v1/hry", zly, "application/json")), 400) << zly;
    auto r = c.Post("/api/v1/hry", json{{"kluc", kluc}}.dump(), "application/json");
    ASSERT_EQ(kod(r), 201);
    const json l = telo(r);
    r = podaj(c, l["listok"], zahraj_nahraj(l["seed"]).nahravka);
    ASSERT_EQ(kod(r), 201) << r->body;
    const std::string h = telo(r)["hrac"];
    EXPECT_EQ(h, "73f8299e1d9e90fe"); // the page computes it so
    const int64_t id = telo(r)["id"];
    EXPECT_FALSE(telo(r).contains("meno_obsadene"));
    r = c.Get("/api/v1/hraci/" + h);
    ASSERT_EQ(kod(r), 200);
    EXPECT_EQ(telo(r)["vysledky"][0]["id"], id);
    EXPECT_EQ(telo(r)["vysledky"][0]["hrac"], h);
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky/" + std::to_string(id)))["hrac"], h);
    EXPECT_EQ(kod(c.Get("/api/v1/hraci/" + std::string(16, '0'))), 404);
    // The key is nowhere in the database: not as digits, not as bytes.
    std::string vsetko, bajty;
    ASSERT_TRUE(z_hex(kluc, bajty));
    if (GetParam() == "sqlite") {
        for (const char *s : {"", "-wal"}) vsetko += obsah(db + s);
    } else {
        PGconn *p = PQconnectdb(db.c_str());
        PGresult *t = PQexec(p, "SELECT tablename FROM pg_tables WHERE schemaname = 'public'");
        for (int i = 0; i < PQntuples(t); ++i) {
            const std::string q =
                std::string("SELECT x::text FROM \"") + PQgetvalue(t, i, 0) + "\" x";
            PGresult *r = PQexec(p, q.c_str());
            for (int k = 0; k < PQntuples(r); ++k)
                vsetko += PQgetvalue(r, k, 0) + std::string("\n");
            PQclear(r);
        }
        PQclear(t);
        PQfinish(p);
    }
    EXPECT_NE(vsetko.find(h), std::string::npos); // what was read holds the results
    EXPECT_EQ(vsetko.find(kluc), std::string::npos);
    EXPECT_EQ(vsetko.find(bajty), std::string::npos);

    Spustenie z;
    auto operator_ = [&](std::vector<std::string> a) {
        z.argv = {SERVER, "--db", db};
        z.argv.insert(z.argv.end(), a.begin(), a.end());
        return spusti(z, "");
    };
    const struct {
        std::vector<std::string> a;
        int status;
        const char *chyba;
    } pripady[] = {
        {{"--hide", "999999", "--reason", "x"}, 1, "vandrola-server: no such result: 999999\n"},
        {{"--ban", std::string(16, 'e'), "--reason", "x"}, 1, "vandrola-server: no such player"},
        {{"--hide", std::to_string(id)}, 2, "--hide wants --reason TEXT"},
        {{"--ban", "nobody", "--reason", "x"}, 2, "a player's public id"},
        {{"--ban", h, "--reason", "cheating\x1b[2J"}, 0, ""},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.a[0] + " " + p.a[1]);
        const Skoncenie k = operator_(p.a);
        EXPECT_EQ(k.status, p.status) << k.chyby;
        EXPECT_NE(k.chyby.find(p.chyba), std::string::npos) << k.chyby;
    }
    if (GetParam() == "sqlite") { // a path that names no database gets none made
        const std::string nie = db + ".nie";
        z.argv = {SERVER, "--db", nie, "--audit"};
        EXPECT_EQ(spusti(z, "").status, 1);
        EXPECT_EQ(obsah(nie), "<none>");
    }
    r = c.Post("/api/v1/hry", json{{"kluc", kluc}}.dump(), "application/json");
    EXPECT_EQ(kod(r), 403);
    EXPECT_NE(telo(r)["chyba"].get<std::string>().find("cheating"), std::string::npos);
    EXPECT_EQ(kod(c.Get("/api/v1/vysledky/" + std::to_string(id))), 404);
    // The server's ten read again within its second.
    json desat;
    for (int i = 0; i < 100; ++i) {
        desat = telo(c.Get("/api/v1/desat"))["desat"];
        if (desat.empty()) break;
        usleep(50000);
    }
    EXPECT_TRUE(desat.empty()) << desat;
    ASSERT_EQ(operator_({"--unban", h}).status, 0);
    EXPECT_EQ(kod(c.Get("/api/v1/vysledky/" + std::to_string(id))), 200);
    const Skoncenie a = operator_({"--audit"});
    ASSERT_EQ(a.status, 0) << a.chyby;
    const std::string ja = getpwuid(geteuid())->pw_name;
    EXPECT_NE(a.von.find("\t" + ja + "\tban " + h + "\tcheating?[2J\n"), std::string::npos)
        << a.von;
    EXPECT_GT(a.von.find("\tunban " + h + "\t\n"), a.von.find("\tban "));
    EXPECT_EQ(std::count(a.von.begin(), a.von.end(), '\n'), 2) << a.von;
}

// Hidden while 64 clients submit: every rank after it moves up with it, the
// ranks stay 1..N without a gap or a repeat, and the game's ten are the
// ten of the rest.
TEST_P(Databazy, AResultHiddenWhileClientsSubmitLeavesRanksWithoutGaps) {
    const std::string db = nova();
    Server s(db);
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    std::vector<std::pair<Listok, std::string>> hry;
    {
        httplib::Client c = s.klient();
        for (int i = 0; i < 160; ++i) {
            const Listok l = novy(c);
            hry.push_back({l, zahraj_nahraj(l.seed).nahravka});
        }
        for (int i = 0; i < 16; ++i) ASSERT_EQ(kod(podaj(c, hry[i].first.id, hry[i].second)), 201);
    }
    httplib::Client c = s.klient();
    const int64_t skryty = telo(c.Get("/api/v1/desat"))["desat"][2]["id"];
    std::atomic<size_t> dalsia{16};
    std::atomic<int> potvrdene{16};
    std::vector<std::thread> t;
    for (int k = 0; k < 64; ++k)
        t.emplace_back([&] {
            httplib::Client c = s.klient();
            for (size_t i; (i = dalsia++) < hry.size();)
                if (kod(podaj(c, hry[i].first.id, hry[i].second)) == 201) ++potvrdene;
        });
    for (int i = 0; i < 10000 && potvrdene < 48; ++i) usleep(1000); // bounded: ten seconds
    Spustenie z;
    z.argv = {SERVER, "--db", db, "--hide", std::to_string(skryty), "--reason", "a test"};
    const Skoncenie k = spusti(z, "", 60);
    for (auto &x : t) x.join();
    ASSERT_EQ(k.status, 0) << k.chyby;

    std::vector<json> vsetky;
    for (int strana = 1; strana <= 2; ++strana) {
        const json j = telo(c.Get("/api/v1/vysledky?kolko=100&strana=" + std::to_string(strana)));
        EXPECT_EQ(j["spolu"], potvrdene.load() - 1);
        for (const json &v : j["vysledky"]) vsetky.push_back(v);
    }
    ASSERT_EQ(vsetky.size(), static_cast<size_t>(potvrdene.load() - 1));
    for (size_t i = 0; i < vsetky.size(); ++i) {
        EXPECT_EQ(vsetky[i]["poradie"], static_cast<int64_t>(i + 1)) << vsetky[i];
        EXPECT_NE(vsetky[i]["id"], skryty);
    }
    EXPECT_EQ(kod(c.Get("/api/v1/vysledky/" + std::to_string(skryty))), 404);
    // The server's ten are read again within a second of the change: the
    // whole ten, which the hidden result may have left anywhere in.
    Tabulka d;
    auto desat_zo_zoznamu = [&](const Tabulka &t) {
        for (size_t i = 0; i < 10; ++i)
            if (t.dni[i] != vsetky[i]["dni"] || t.penazi[i] != vsetky[i]["penazi"]) return false;
        return true;
    };
    for (int i = 0; i < 100; ++i) {
        auto r = c.Get("/desat.txt");
        ASSERT_EQ(kod(r), 200);
        d = z_obrazu(r->body);
        if (desat_zo_zoznamu(d)) break;
        usleep(50000); // bounded: five seconds
    }
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.meno[i], vsetky[i]["meno"]);
        EXPECT_EQ(d.dni[i], vsetky[i]["dni"]);
        EXPECT_EQ(d.penazi[i], vsetky[i]["penazi"]);
    }
}
