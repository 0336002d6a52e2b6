// SPDX-License-Identifier: MIT
// vandrola-server as a process. A player's key from the console: one owner
// on every console it is taken to, a name held by its key, the key kept
// for its player alone, and never given to another server.
#include "tests/server/server.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string stav = "/.local/state/vandrola";

std::string subor_kluca(const std::string &dir, int port) {
    return dir + stav + "/http_127.0.0.1_" + std::to_string(port) + ".kluc";
}

Spustenie kluc(const std::string &dir, const std::string &url, const char *volba,
               std::vector<std::string> ako = {}) {
    Spustenie s;
    s.argv = std::move(ako);
    s.argv.insert(s.argv.end(), {PROGRAM, "--server", url, volba});
    s.adresar = dir;
    return s;
}

// The world's ten: each name with its player's public id.
std::vector<std::pair<std::string, std::string>> desat(const Server &s) {
    std::vector<std::pair<std::string, std::string>> v;
    const json j = telo(s.klient().Get("/api/v1/desat"));
    for (const json &r : j["desat"]) v.emplace_back(r["meno"], r.value("hrac", ""));
    return v;
}

// A server that answers every request 503 and keeps all it was sent.
struct Zapisovac {
    httplib::Server s;
    std::thread t;
    std::mutex m;
    std::string dostal;
    int port = 0;
    Zapisovac() {
        const auto zapis = [this](const httplib::Request &q, httplib::Response &o) {
            std::lock_guard z(m);
            dostal += q.method + " " + q.target + "\n";
            for (const auto &[k, v] : q.headers) dostal += k + ": " + v + "\n";
            dostal += q.body + "\n";
            o.status = 503;
            o.set_content("{}", "application/json");
        };
        s.Get(".*", zapis);
        s.Post(".*", zapis);
        port = s.bind_to_any_port("127.0.0.1");
        t = std::thread([this] { s.listen_after_bind(); });
        for (int i = 0; i < 500 && !s.is_running(); ++i) usleep(10000); // bounded: 5 s
    }
    ~Zapisovac() {
        s.stop();
        t.join();
    }
    std::string co() {
        std::lock_guard z(m);
        return dostal;
    }
};

} // namespace

TEST(Kluc, APlayersKeyIsOneOwnerOnEveryConsoleAndNoOtherServerGetsIt) {
    Adresar a, b, c;
    Server server(a.cesta + "/svet.db");
    ASSERT_GT(server.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port);

    // The first game for a server makes its key, kept as a kept game is.
    Svetova h = hraj_so_serverom(a.cesta, url, "Jano");
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    const std::string subor = subor_kluca(a.cesta, server.port);
    const std::string k = obsah(subor);
    ASSERT_EQ(k.size(), 65u) << k;
    EXPECT_EQ(k.substr(0, 64).find_first_not_of("0123456789abcdef"), std::string::npos) << k;
    struct stat st;
    ASSERT_EQ(stat(subor.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    auto t = desat(server);
    ASSERT_EQ(t.size(), 1u);
    const std::string hrac = t[0].second;
    EXPECT_EQ(hrac.size(), 16u);

    // Exported as one line, imported on another console: the same owner,
    // whose name stays its own whatever its case.
    const Skoncenie von = spusti(kluc(a.cesta, url, "--export-key"), "");
    ASSERT_EQ(von.status, 0) << von.chyby;
    EXPECT_EQ(von.von.size(), 81u) << von.von;
    EXPECT_EQ(obsah(subor), k); // exported, not made again
    EXPECT_EQ(spusti(kluc(b.cesta, url, "--import-key"), von.von).status, 0);
    EXPECT_EQ(obsah(subor_kluca(b.cesta, server.port)), k);
    h = hraj_so_serverom(b.cesta, url, "JANO");
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    EXPECT_EQ(h.k.von.find("bez mena"), std::string::npos);

    // Another key under the name: ranked, shown without it, and told so.
    h = hraj_so_serverom(c.cesta, url, "Jano");
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    EXPECT_NE(h.k.von.find("     To meno patrí inému hráčovi: si v tabuľke ako \"bez mena\".\n\n"),
              std::string::npos)
        << h.k.von;
    t = desat(server);
    ASSERT_EQ(t.size(), 3u);
    int jeho = 0, bez = 0;
    for (const auto &[meno, kto] : t) {
        if (kto == hrac) {
            ++jeho;
            EXPECT_TRUE(meno == "Jano" || meno == "JANO") << meno;
        }
        if (meno == "bez mena") {
            ++bez;
            EXPECT_NE(kto, hrac);
        }
    }
    EXPECT_EQ(jeho, 2);
    EXPECT_EQ(bez, 1);

    // A different key is replaced only when asked, the old one printed first.
    const std::string ina = spusti(kluc(c.cesta, url, "--export-key"), "").von;
    Skoncenie z = spusti(kluc(b.cesta, url, "--import-key"), ina);
    EXPECT_EQ(z.status, 1);
    EXPECT_NE(z.chyby.find("another key is kept for this server; --force replaces it"),
              std::string::npos)
        << z.chyby;
    EXPECT_EQ(obsah(subor_kluca(b.cesta, server.port)), k);
    Spustenie nahrad = kluc(b.cesta, url, "--import-key");
    nahrad.argv.push_back("--force");
    z = spusti(nahrad, ina);
    EXPECT_EQ(z.status, 0) << z.chyby;
    EXPECT_EQ(z.von, von.von);
    EXPECT_EQ(spusti(kluc(b.cesta, url, "--export-key"), "").von, ina);
    // A line mistyped is refused with its reason, and nothing changes.
    std::string preklep = von.von;
    preklep[0] = preklep[0] == '0' ? '1' : '0';
    z = spusti(nahrad, preklep);
    EXPECT_EQ(z.status, 1);
    EXPECT_EQ(z.chyby, "vandrola: standard input: not a player's key: its checksum does not "
                       "match: a digit is mistyped\n");
    EXPECT_EQ(spusti(kluc(b.cesta, url, "--export-key"), "").von, ina);

    // A server named by --server gets a key of its own origin's alone.
    Zapisovac zly;
    h = hraj_so_serverom(a.cesta, "http://127.0.0.1:" + std::to_string(zly.port), "Jano");
    EXPECT_EQ(h.k.status, 1); // played offline
    const std::string dostal = zly.co();
    EXPECT_NE(dostal.find("POST /api/v1/hry\n"), std::string::npos) << dostal;
    const std::string jeho_kluc = obsah(subor_kluca(a.cesta, zly.port));
    ASSERT_EQ(jeho_kluc.size(), 65u);
    EXPECT_NE(dostal.find("{\"kluc\": \"" + jeho_kluc.substr(0, 64) + "\"}"), std::string::npos)
        << dostal;
    const std::string k_c = obsah(subor_kluca(c.cesta, server.port));
    for (const std::string &x : {k, k_c})
        EXPECT_EQ(dostal.find(x.substr(0, 64)), std::string::npos) << dostal;

    // No key in the database: its file and its log, as bytes or digits.
    kill(server.p->pid, SIGTERM);
    server.p->dokonci();
    std::string db;
    for (const char *s : {"/svet.db", "/svet.db-wal"}) db += obsah(a.cesta + s);
    for (const std::string &x : {k, k_c}) {
        std::string bajty;
        ASSERT_TRUE(z_hex(x.substr(0, 64), bajty));
        EXPECT_EQ(db.find(x.substr(0, 64)), std::string::npos);
        EXPECT_EQ(db.find(bajty), std::string::npos);
    }
}

// A key kept where others could change or read it is not used: the game
// plays on without one, and says so.
TEST(Kluc, AKeyIsKeptInTheFolderAndFileOfThePlayersOwnOrNotAtAll) {
    Adresar a;
    const std::string url = "http://127.0.0.1:9";
    ASSERT_EQ(spusti(kluc(a.cesta, url, "--export-key"), "").status, 0);
    const std::string priecinok = a.cesta + stav, subor = subor_kluca(a.cesta, 9);
    ASSERT_EQ(chmod(subor.c_str(), 0640), 0);
    Skoncenie z = spusti(kluc(a.cesta, url, "--export-key"), "");
    EXPECT_EQ(z.status, 1);
    EXPECT_EQ(z.chyby, "vandrola: " + subor + ": not a key file of the player's own\n");
    ASSERT_EQ(chmod(subor.c_str(), 0600), 0);
    ASSERT_EQ(chmod(priecinok.c_str(), 0770), 0);
    z = spusti(kluc(a.cesta, url, "--export-key"), "");
    EXPECT_EQ(z.status, 1);
    EXPECT_EQ(z.chyby, "vandrola: " + priecinok + ": not a folder of the player's own\n");
    // A game asks for its key, is refused it, and plays on without.
    Spustenie hra;
    hra.argv = {PROGRAM, "--server", url};
    hra.adresar = a.cesta;
    z = spusti(hra, "");
    EXPECT_TRUE(z.chyby.starts_with("vandrola: " + priecinok +
                                    ": not a folder of the player's own; the game is played "
                                    "without a player's key\n"))
        << z.chyby;
    ASSERT_EQ(chmod(priecinok.c_str(), 0700), 0);
    // A link in the key's place is never followed.
    ASSERT_EQ(rename(subor.c_str(), (a.cesta + "/inde").c_str()), 0);
    ASSERT_EQ(symlink((a.cesta + "/inde").c_str(), subor.c_str()), 0);
    z = spusti(kluc(a.cesta, url, "--export-key"), "");
    EXPECT_EQ(z.status, 1);
    EXPECT_TRUE(z.chyby.starts_with("vandrola: " + subor + ": ")) << z.chyby;
}

// As root: another user's console takes the key, and a folder of another
// user's is refused.
TEST(Kluc, AnotherUsersConsoleTakesTheKeyAndItsFolderIsNotTheirs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to play as nobody";
    Adresar a, b;
    if (spusti({{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "test",
                 "-x", PROGRAM},
                ".",
                {},
                {},
                {},
                {}},
               "")
            .status != 0)
        GTEST_SKIP() << "nobody cannot reach " << PROGRAM;
    Server server(a.cesta + "/svet.db");
    ASSERT_GT(server.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port);
    Svetova h = hraj_so_serverom(a.cesta, url, "Jano");
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    const std::string riadok = spusti(kluc(a.cesta, url, "--export-key"), "").von;

    const std::vector<std::string> nobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                             "--clear-groups", "--"};
    ASSERT_EQ(chown(b.cesta.c_str(), 65534, 65534), 0);
    Skoncenie z = spusti(kluc(b.cesta, url, "--import-key", nobody), riadok);
    ASSERT_EQ(z.status, 0) << z.chyby;
    h = hraj_so_serverom(b.cesta, url, "jano", nobody);
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    const auto t = desat(server);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].second, t[1].second);
    EXPECT_EQ(h.k.von.find("bez mena"), std::string::npos);

    // Root's own folder given to nobody is no longer root's to keep keys in.
    ASSERT_EQ(chown((a.cesta + stav).c_str(), 65534, 65534), 0);
    z = spusti(kluc(a.cesta, url, "--export-key"), "");
    EXPECT_EQ(z.status, 1);
    EXPECT_EQ(z.chyby, "vandrola: " + a.cesta + stav + ": not a folder of the player's own\n");
}

// The day's journey on the console: the day's seed, the name asked against
// the day's ten and the day's table on the table screen, the world's left
// alone; once a day, a second refused before anything is played.
TEST(Kluc, TheDaysJourneyIsPlayedOnceADayForItsOwnBoard) {
    Adresar a, b;
    Server server(a.cesta + "/svet.db");
    ASSERT_GT(server.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port);
    Svetova h = hraj_so_serverom(a.cesta, url, "Denny", {}, {"--daily"});
    ASSERT_EQ(h.k.status, 0) << h.k.chyby;
    EXPECT_NE(h.k.von.find("Môžeš tu zanechať svoje ctené meno: "), std::string::npos);
    EXPECT_NE(h.k.von.find("      Denny  za"), std::string::npos) << h.k.von;
    Svetova druha = hraj_so_serverom(b.cesta, url, "Druhy", {}, {"--daily"});
    ASSERT_EQ(druha.k.status, 0) << druha.k.chyby;
    EXPECT_EQ(druha.seed, h.seed); // one journey for everyone
    EXPECT_NE(druha.k.von.find("      Denny  za"), std::string::npos);
    httplib::Client c = server.klient();
    const json d = telo(c.Get("/api/v1/denne"));
    ASSERT_EQ(d["vysledky"].size(), 2u) << d;
    EXPECT_EQ(d["vysledky"][0]["meno"], "Denny");
    EXPECT_EQ(d["vysledky"][0]["seria"], 1);
    EXPECT_TRUE(telo(c.Get("/api/v1/desat"))["desat"].empty());

    Spustenie znova;
    znova.argv = {PROGRAM, "--server", url, "--daily"};
    znova.adresar = a.cesta;
    const Skoncenie k = spusti(znova, "");
    EXPECT_EQ(k.status, 1);
    EXPECT_EQ(k.von, "");
    EXPECT_TRUE(k.chyby.starts_with("vandrola: " + url + ": HTTP 409: one journey a day: "))
        << k.chyby;
}

// A day's journey killed halfway is played on for its ticket and ranked on
// its day's board, the day's table on its screen.
TEST(Kluc, ADaysJourneyKilledIsResumedForItsDaysBoard) {
    Adresar a;
    Server server(a.cesta + "/svet.db");
    ASSERT_GT(server.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port);
    Spustenie sp;
    sp.argv = {PROGRAM, "--server", url, "--daily", "--record", "hra.vandrola"};
    sp.adresar = a.cesta;
    Proces p(sp);
    const auto s = seed_nahravky(a.cesta + "/hra.vandrola");
    ASSERT_TRUE(s);
    const std::string seed = std::to_string(*s);
    const std::string listok = a.cesta + "/.local/state/vandrola/hra-" + seed + ".listok";
    const std::string vstup = nahraj_hru(static_cast<uint32_t>(std::stoul(seed)), "Vytrvaly").vstup;
    const size_t polovica = vstup.find('\n', vstup.size() / 2) + 1;
    p.pis(vstup.substr(0, polovica));
    for (int k = 0; k < 200 && obsah(listok) == "<none>"; ++k) usleep(25000);
    const std::string drzany = obsah(listok);
    EXPECT_TRUE(drzany.starts_with(url + " ")) << drzany;
    const std::string den = telo(server.klient().Get("/api/v1/denne"))["den"];
    EXPECT_TRUE(drzany.ends_with(std::string(" ") + den + "\n")) << drzany; // with its day
    usleep(200000);
    kill(p.pid, SIGKILL);
    p.dokonci();

    Spustenie dalej;
    dalej.argv = {PROGRAM, "--server", url, "--resume", "hra.vandrola"};
    dalej.adresar = a.cesta;
    const Skoncenie k = spusti(dalej, vstup.substr(polovica), 30);
    ASSERT_EQ(k.status, 0) << k.chyby;
    EXPECT_NE(k.von.find("  Vytrvaly  za"), std::string::npos) << k.von;
    httplib::Client c = server.klient();
    const json d = telo(c.Get("/api/v1/denne"));
    ASSERT_EQ(d["vysledky"].size(), 1u) << d;
    EXPECT_EQ(d["vysledky"][0]["meno"], "Vytrvaly");
    EXPECT_TRUE(telo(c.Get("/api/v1/desat"))["desat"].empty());
}

// A day's journey the world could not take is handed over later to its
// day's board, and its table screen is the day's, not the world's.
TEST(Kluc, ADaysJourneyKeptIsHandedOverToItsDaysBoard) {
    Adresar a, b;
    auto server = std::make_unique<Server>(a.cesta + "/svet.db");
    ASSERT_GT(server->port, 0);
    const std::string port = std::to_string(server->port);
    const std::string url = "http://127.0.0.1:" + port;
    ASSERT_EQ(hraj_so_serverom(b.cesta, url, "Svetovy").k.status, 0); // the world's own
    Spustenie s;
    s.argv = {PROGRAM, "--server", url, "--daily", "--record", "hra.vandrola"};
    s.adresar = a.cesta;
    Proces p(s);
    const auto seed = seed_nahravky(a.cesta + "/hra.vandrola");
    ASSERT_TRUE(seed);
    kill(server->p->pid, SIGTERM);
    server->p->dokonci();
    p.pis(nahraj_hru(*seed, "Odlozeny").vstup);
    const Skoncenie k = p.dokonci(30);
    EXPECT_EQ(k.status, 1);
    const size_t i = k.chyby.find(" --submit ");
    ASSERT_NE(i, std::string::npos) << k.chyby;
    const std::string cesta = k.chyby.substr(i + 10, k.chyby.find('\n', i) - i - 10);

    server = std::make_unique<Server>(
        a.cesta + "/svet.db",
        std::vector<std::string>{"--rate", "0", "--listen", "127.0.0.1:" + port});
    ASSERT_GT(server->port, 0);
    Spustenie o;
    o.adresar = a.cesta;
    o.argv = {PROGRAM, "--server", url, "--submit", cesta};
    const Skoncenie z = spusti(o, "", 30);
    EXPECT_EQ(z.status, 0) << z.chyby;
    EXPECT_NE(z.von.find("  Odlozeny  za"), std::string::npos) << z.von;
    EXPECT_EQ(z.von.find("Svetovy"), std::string::npos) << z.von;
    const json d = telo(server->klient().Get("/api/v1/denne"));
    ASSERT_EQ(d["vysledky"].size(), 1u) << d;
    EXPECT_EQ(d["vysledky"][0]["meno"], "Odlozeny");
    EXPECT_EQ(d["vysledky"][0]["den"], d["den"]);
}
