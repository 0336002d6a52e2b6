// SPDX-License-Identifier: MIT
// vandrola-server as a process. Connections: answers and heads cut at their bounds, the page's
// files, a failed start, hostile, slow and idle clients, IPv6 and its networks.
#include "tests/server/server.h"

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

namespace {

double od(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// What comes until the server closes `k`, or until `az` (a bound, seconds):
// the bytes, and when it closed (-1: it did not).
std::pair<std::string, double> az_do_konca(int k, std::chrono::steady_clock::time_point od_,
                                           double az) {
    std::string von;
    char b[4096];
    for (pollfd f{k, POLLIN, 0}; od(od_) < az && poll(&f, 1, 100) >= 0;) {
        if (!(f.revents & (POLLIN | POLLHUP))) continue;
        const ssize_t r = read(k, b, sizeof b);
        if (r <= 0) return {von, od(od_)};
        von.append(b, static_cast<size_t>(r));
    }
    return {von, -1};
}

} // namespace

// A connection's time is counted from what its client did last: one that
// sends nothing is closed at the idle time (5 s), and so is a kept-alive
// one after its answer, not at an answer's or a request's deadline (10 s);
// and a head trickled over 7 s on a connection that first waited 4 s is
// answered, its deadline counted from its first byte.
TEST(Server, AConnectionsTimeIsCountedFromWhatItsClientDidLast) {
    Adresar dir;
    Server s(dir.cesta + "/v.db");
    ASSERT_GT(s.port, 0) << s.p->chybovy;
    const std::string q = "GET /api/v1/zdravie HTTP/1.1\r\nHost: x\r\n\r\n";
    double ticha = -1, po_odpovedi = -1;
    std::string odpoved, pomala;
    std::thread a([&] {
        const int k = spoj(s.port);
        ticha = az_do_konca(k, std::chrono::steady_clock::now(), 20).second;
        close(k);
    });
    std::thread b([&] {
        const int k = spoj(s.port);
        (void)!send(k, q.data(), q.size(), MSG_NOSIGNAL);
        const auto zac = std::chrono::steady_clock::now();
        for (char c;
             odpoved.find("\"ok\"}") == std::string::npos && od(zac) < 20 && read(k, &c, 1) == 1;)
            odpoved += c;
        po_odpovedi = az_do_konca(k, std::chrono::steady_clock::now(), 20).second;
        close(k);
    });
    std::thread c([&] {
        const int k = spoj(s.port);
        std::this_thread::sleep_for(std::chrono::seconds(4));
        for (char x : q) { // 44 bytes over 7 s
            (void)!send(k, &x, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(160));
        }
        pomala = az_do_konca(k, std::chrono::steady_clock::now(), 3).first;
        close(k);
    });
    a.join();
    b.join();
    c.join();
    EXPECT_GE(ticha, 4.5);
    EXPECT_LT(ticha, 9.5);
    EXPECT_TRUE(odpoved.starts_with("HTTP/1.1 200")) << odpoved;
    EXPECT_GE(po_odpovedi, 4.5);
    EXPECT_LT(po_odpovedi, 9.5);
    EXPECT_TRUE(pomala.starts_with("HTTP/1.1 200")) << pomala;
}
