// SPDX-License-Identifier: MIT
// vandrola-server as a process. Live games: taken once at their offset and watched as they are
// played, a server's kill outlived, abandoned games, watchers that never read or go away, one copy
// for silent watchers, the lobby.
#include "tests/server/server.h"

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
TEST(Server, TheLobbyIsPagedByItsWatchersAndTheLastBatchAndNoAddressFillsIt) {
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

    // The most watched first, then as before, each with its watchers.
    Sledovatel a(s.port, hry[5], 4), b(s.port, hry[5], 4), d(s.port, hry[7], 4);
    json j;
    for (int i = 0; i < 100; ++i) { // bounded: five seconds for the streams to open
        j = telo(c.Get("/api/v1/zive"));
        if (j["hry"][0]["divaci"] == 2 && j["hry"][1]["divaci"] == 1) break;
        usleep(50000);
    }
    EXPECT_EQ(j["hry"][0]["id"], hry[5]);
    EXPECT_EQ(j["hry"][0]["divaci"], 2);
    EXPECT_EQ(j["hry"][1]["id"], hry[7]);
    EXPECT_EQ(j["hry"][2]["id"], idp);
    EXPECT_EQ(j["hry"][2]["divaci"], 0);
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

// A watched game that is quiet is sent a comment line 15 s after its last
// event, so that neither its client nor a proxy between takes the stream
// for dead.
TEST(Server, AQuietWatchedGameSendsItsCommentLine) {
    Adresar dir;
    Server s(dir.cesta + "/v.db");
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    httplib::Client c = s.klient();
    const ZivaHra z = zacni_zivu(c);
    ASSERT_GT(z.id, 0);
    const int k = spoj(s.port);
    ASSERT_GE(k, 0);
    const std::string q =
        "GET /api/v1/zive/" + std::to_string(z.id) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    (void)!send(k, q.data(), q.size(), MSG_NOSIGNAL);
    const auto zac = std::chrono::steady_clock::now();
    auto cas = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - zac).count();
    };
    std::string surove;
    double komentar = -1; // when the first comment line came
    char b[4096];
    for (pollfd f{k, POLLIN, 0}; komentar < 0 && cas() < 25 && poll(&f, 1, 100) >= 0;) {
        if (!(f.revents & POLLIN)) continue;
        const ssize_t r = read(k, b, sizeof b);
        if (r <= 0) break;
        surove.append(b, static_cast<size_t>(r));
        const size_t telo = surove.find("\r\n\r\n");
        if (telo != std::string::npos && surove.find("\n:", telo) != std::string::npos)
            komentar = cas();
    }
    close(k);
    EXPECT_NE(surove.find("data: " + z.h.substr(0, z.h.find('\n'))), std::string::npos) << surove;
    EXPECT_GE(komentar, 14.0) << surove;
    EXPECT_LT(komentar, 20.0) << surove;
}

// --watch tv: the most watched game followed to its end, then the next;
// with none being played, a recording of the world top ten. Each shows
// what --replay of its ranked recording shows.
TEST(Server, TheTvFollowsEachGameInTurnThenReplaysTheTopTen) {
    Adresar dir;
    Server s(dir.cesta + "/v.db");
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    const std::string url = "http://127.0.0.1:" + std::to_string(s.port);
    httplib::Client c = s.klient();
    ZivaHra a = zacni_zivu(c);
    ASSERT_GT(a.id, 0);
    Spustenie tv;
    tv.argv = {PROGRAM, "--server", url, "--watch", "tv"};
    Proces p(tv);
    const std::string nikdy = "\x01\x02\x03"; // what the TV never shows
    // Bounded: ten seconds for the TV to open the game, its output read meanwhile.
    auto sleduje = [&](int64_t id) {
        for (int i = 0; i < 200; ++i) {
            const json lobby = telo(c.Get("/api/v1/zive"));
            for (const json &h : lobby["hry"])
                if (h["id"] == id && h["divaci"] == 1) return true;
            p.cakaj(nikdy, 0.05);
        }
        return false;
    };
    ASSERT_TRUE(sleduje(a.id));
    ZivaHra b = zacni_zivu(c); // played meanwhile, watched by no one
    ASSERT_GT(b.id, 0);
    std::vector<std::string> prehrane;
    for (ZivaHra *z : {&a, &b}) {
        ASSERT_EQ(kod(pripis(c, z->l.id, z->prva, z->h.substr(z->prva))), 200);
        auto r = podaj(c, z->l.id, zahraj_nahraj(z->l.seed).nahravka);
        ASSERT_EQ(kod(r), 201);
        const std::string subor = dir.cesta + "/" + std::to_string(z->id) + ".vandrola";
        zapis_subor(subor, ulozena(c, telo(r)["id"]));
        Spustenie pozri;
        pozri.argv = {PROGRAM, "--replay", subor, "--speed", "0"};
        prehrane.push_back(spusti(pozri, "").von);
        if (z == &a) {
            ASSERT_TRUE(sleduje(b.id)); // the next, once the first has ended
        }
    }
    // Then the world's best, played back: its first screen at least.
    const std::string najlepsi = ulozena(c, telo(c.Get("/api/v1/desat"))["desat"][0]["id"]);
    const std::string subor = dir.cesta + "/najlepsi.vandrola";
    zapis_subor(subor, najlepsi);
    Spustenie pozri;
    pozri.argv = {PROGRAM, "--replay", subor, "--speed", "0"};
    const std::string zaciatok = spusti(pozri, "").von.substr(0, 400);
    const std::string cakane = prehrane[0] + prehrane[1] + zaciatok;
    for (int i = 0; i < 150 && p.vystup.size() < cakane.size(); ++i) // bounded: 30 s
        p.cakaj(nikdy, 0.2);
    kill(p.pid, SIGTERM);
    const Skoncenie k = p.dokonci();
    ASSERT_GE(k.von.size(), cakane.size()) << k.chyby;
    EXPECT_EQ(k.von.substr(0, cakane.size()), cakane);
}
