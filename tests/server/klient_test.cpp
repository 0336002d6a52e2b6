// SPDX-License-Identifier: MIT
// vandrola-server as a process. The game's own client against the server: a console game played for
// the world table, kept when the world did not take it, on a terminal, below a path, and killed and
// resumed.
#include "tests/server/server.h"

#include <filesystem>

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

    // Handed over while the world still can't be reached: told so, and
    // still kept, byte for byte.
    {
        Spustenie o;
        o.adresar = dir.cesta;
        o.argv = {"bash", "-c", vlozit};
        const Skoncenie b = spusti(o, "", 60);
        EXPECT_EQ(b.status, 1);
        EXPECT_TRUE(b.chyby.starts_with("vandrola: " + url + ": ")) << b.chyby;
        EXPECT_EQ(obsah(cesta), odlozena);
    }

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

// A finished world game is kept, durably, before its first byte goes to the
// server: held at the keeping's sync, the game has sent nothing yet; let go,
// it is ranked and kept no more.
TEST(Server, AFinishedWorldGameIsDurableBeforeItIsSent) {
    Adresar dir;
    Server server(dir.cesta + "/svet.db");
    ASSERT_GT(server.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port);
    const std::string stav = dir.cesta + "/stav", drz = dir.cesta + "/drz";
    ASSERT_EQ(mkdir(stav.c_str(), 0700), 0);
    Spustenie s;
    s.argv = {PROGRAM, "--server", url, "--export-key"};
    s.adresar = dir.cesta;
    s.prostredie = {"XDG_STATE_HOME=" + stav};
    ASSERT_EQ(spusti(s, "").status, 0); // the player's key made: the game's first sync is its own
    s.argv.pop_back();
    s.prostredie = {"XDG_STATE_HOME=" + stav, "LD_PRELOAD=" ZASTAV, "VANDROLA_DRZ=" + drz};
    Proces p(s);
    // The game's ticket, as the server keeps it: its seed, for its player.
    int64_t seed = -1;
    for (int i = 0; i < 200 && seed < 0; ++i) { // bounded: ten seconds
        sqlite3 *d = nullptr;
        if (sqlite3_open_v2((dir.cesta + "/svet.db").c_str(), &d, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *q = nullptr;
            if (sqlite3_prepare_v2(d, "SELECT seed FROM listky", -1, &q, nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW)
                seed = sqlite3_column_int64(q, 0);
            sqlite3_finalize(q);
        }
        sqlite3_close(d);
        if (seed < 0) usleep(50000);
    }
    ASSERT_GE(seed, 0) << "no ticket was asked for";
    p.pis(nahraj_hru(static_cast<uint32_t>(seed), "Trvaci").vstup);
    for (int i = 0; i < 600 && obsah(drz) == "<none>"; ++i) usleep(50000); // bounded: 30 s
    ASSERT_NE(obsah(drz), "<none>") << "the finished game was never made durable";
    httplib::Client c = server.klient();
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky"))["spolu"], 0); // nothing sent yet
    ASSERT_EQ(unlink(drz.c_str()), 0);
    const Skoncenie k = p.dokonci(30);
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(telo(c.Get("/api/v1/vysledky"))["spolu"], 1);
    // Kept no more: the key alone is left.
    for (const auto &e : std::filesystem::directory_iterator(stav + "/vandrola"))
        EXPECT_TRUE(e.path().string().ends_with(".kluc")) << e.path();
}
