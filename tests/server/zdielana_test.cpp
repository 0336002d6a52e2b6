// SPDX-License-Identifier: MIT
// vandrola-server as a process. Servers sharing one PostgreSQL: every acknowledged result ranked
// once, connections the database dropped made again, an answer lost, a game watched through another
// server, notifications from anyone.
#include "tests/server/server.h"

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
    // Each server's top ten (kept in memory) is the database's, whichever
    // server ranked its results: told by the other's news, or read again
    // within a second.
    json prva = json::array();
    for (size_t i = 0; i < 10; ++i) prva.push_back(vsetky[i]);
    for (Server *s : {&a, &b}) {
        httplib::Client k = s->klient();
        json d;
        for (int i = 0; i < 50; ++i) { // bounded: five seconds
            d = telo(k.Get("/api/v1/desat"))["desat"];
            if (d == prva) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(d, prva);
    }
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
    Sledovatel w(b.port, id, 15);
    for (int i = 0; i < 100 && telo(cb.Get("/api/v1/zive"))["hry"][0]["divaci"] != 1; ++i)
        usleep(20000); // bounded: two seconds for the watcher to be counted
    const std::string i = std::to_string(id);
    for (const std::string &zla : {"r 00000000 " + i + " -5", "k 00000000 " + i + " 0",
                                   "r 00000000 " + i + " 99999999999999999999", std::string("r x")})
        ASSERT_TRUE(sql(db, "NOTIFY zive, '" + zla + "'")) << zla;
    // The listening connections broken, and a batch sent before they are back.
    auto pocuvaju = [&] { // the connections listening: by their backends' pids
        std::set<std::string> v;
        PGconn *p = PQconnectdb(db.c_str());
        PGresult *r = PQexec(p, "SELECT pid FROM pg_stat_activity WHERE query = 'LISTEN zive'"
                                " AND datname = current_database()");
        for (int i = 0; i < PQntuples(r); ++i) v.insert(PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(p);
        return v;
    };
    const std::set<std::string> stare = pocuvaju();
    ASSERT_EQ(stare.size(), 2u);
    ASSERT_TRUE(sql(db, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                        " WHERE query = 'LISTEN zive' AND datname = current_database()"));
    ASSERT_EQ(kod(pripis(c, l.id, prva, h.substr(prva, druha - prva))), 200);
    // Listening again, it hears the next batch as it comes.
    auto nove = [&] { // two listening, none of those broken
        std::set<std::string> v = pocuvaju();
        for (const std::string &x : stare) v.erase(x);
        return v.size();
    };
    for (int i = 0; i < 100 && nove() < 2; ++i) usleep(50000); // bounded: five seconds
    ASSERT_EQ(nove(), 2u);
    const size_t tretia = h.find('\n', druha + (h.size() - druha) / 2) + 1;
    ASSERT_EQ(kod(pripis(c, l.id, druha, h.substr(druha, tretia - druha))), 200);
    const auto [n, koniec] = w.precitane(); // after its fifteen seconds
    EXPECT_EQ(n.size(), tretia);
    EXPECT_TRUE(n == h.substr(0, tretia));
    EXPECT_EQ(koniec, "");
    EXPECT_EQ(kod(cb.Get("/api/v1/zdravie")), 200);
    EXPECT_EQ(telo(cb.Get("/api/v1/zive"))["hry"].size(), 1u);
    EXPECT_TRUE(b.p->cakaj("ignored a malformed notification", 5, true)) << b.p->chybovy;
}

// The day's first requests, 64 at once through two servers on either side
// of midnight (their clocks fixed a second apart): one seed kept for each
// day, every player's ticket of its server's day, and each player's second
// request that day a 409.
TEST_P(Zdielana, TwoServersAskedAtOnceKeepOneSeedForTheDay) {
    const std::string db = nova();
    const long long polnoc = 20905LL * 86400;
    Server a(db, {"--rate", "0"}, {}, polnoc - 1), b(db, {"--rate", "0"}, {}, polnoc);
    ASSERT_GT(a.port, 0);
    ASSERT_GT(b.port, 0);
    std::mutex m;
    std::map<std::string, std::set<int64_t>> seedy; // by day
    std::atomic<int> odmietnute{0};
    std::vector<std::thread> t;
    for (int k = 0; k < 64; ++k)
        t.emplace_back([&, k] {
            char b2[3];
            std::snprintf(b2, sizeof b2, "%02x", k + 1);
            std::string kluc;
            for (int i = 0; i < 32; ++i) kluc += b2;
            const std::string telo_ = json{{"denna", true}, {"kluc", kluc}}.dump();
            httplib::Client c = (k % 2 ? a : b).klient();
            auto r = c.Post("/api/v1/hry", telo_, "application/json");
            ASSERT_EQ(kod(r), 201) << (r ? r->body : "no answer");
            if (kod(c.Post("/api/v1/hry", telo_, "application/json")) == 409) ++odmietnute;
            std::lock_guard z(m);
            seedy[telo(r)["den"].get<std::string>()].insert(telo(r)["seed"].get<int64_t>());
        });
    for (auto &x : t) x.join();
    EXPECT_EQ(odmietnute, 64);
    ASSERT_EQ(seedy.size(), 2u);
    EXPECT_EQ(seedy["2027-03-27"].size(), 1u);
    EXPECT_EQ(seedy["2027-03-28"].size(), 1u);
    EXPECT_NE(*seedy["2027-03-27"].begin(), *seedy["2027-03-28"].begin());
}
