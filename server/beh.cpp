// SPDX-License-Identifier: MIT
#include "server/beh.h"

#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "konzola/hlasky.h"
#include "konzola/text.h"
#include "protokol/protokol.h"
#include "server/api.h"
#include "server/podanie.h"

namespace {

// Who runs it, as the audit names them: the user's name, or its number.
std::string kto() {
    const uid_t u = geteuid();
    if (const passwd *p = getpwuid(u)) return p->pw_name;
    return std::to_string(u);
}

// A text from the database shown on a terminal: no control character in it
// gets to move the cursor or change what was shown before.
std::string cisty(std::string s) {
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return s;
}

// An operator's action, or the audit listed.
int zasiahni(const VolbyServera &v) {
    // A mistyped path is no world to act on: none is made for it.
    if (!je_postgres(v.db) && access(v.db.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "vandrola-server: %s: %s\n", v.db.c_str(), std::strerror(errno));
        return 1;
    }
    try {
        // Through the top ten kept in memory, whose news makes every
        // server on a shared database read its ten again.
        const auto d = desiatky(otvor(v.db), hex(nahodne(4)));
        if (v.co == VolbyServera::Co::audit) {
            std::string von;
            for (const Zasah &z : d->zasahy()) {
                char kedy[32];
                const time_t t = static_cast<time_t>(z.cas);
                tm u{};
                gmtime_r(&t, &u);
                std::strftime(kedy, sizeof kedy, "%Y-%m-%dT%H:%M:%SZ", &u);
                von += std::string(kedy) + "\t" + cisty(z.kto) + "\t" + cisty(z.opis) + "\t" +
                       cisty(z.preco) + "\n";
            }
            return std::fputs(von.c_str(), stdout) == EOF || std::fflush(stdout);
        }
        static const struct {
            const char *meno;
            Zasah::Co co;
        } akcie[] = {{"hide", Zasah::Co::skry},
                     {"unhide", Zasah::Co::odkry},
                     {"rename", Zasah::Co::premenuj},
                     {"ban", Zasah::Co::zakaz},
                     {"unban", Zasah::Co::odzakaz}};
        Zasah z;
        for (const auto &a : akcie)
            if (v.zasah == a.meno) z.co = a.co;
        z.ciel = v.ciel;
        z.cas = static_cast<int64_t>(std::time(nullptr));
        z.kto = kto();
        z.preco = v.dovod;
        z.opis = v.zasah + " " + v.ciel;
        d->zasiahni(z, prepis_mena);
        return 0;
    } catch (const Nezname &e) {
        std::fprintf(stderr, "vandrola-server: %s\n", e.what());
        return 1;
    } catch (const Vypadok &e) {
        std::fprintf(stderr, "vandrola-server: %s: %s\n", bez_hesla(v.db).c_str(), e.what());
        return 1;
    }
}

} // namespace

sigset_t priprav_proces() {
    // Requests allocate and free a recording's worth each; handing that back
    // to the system every time would stop every core to flush its TLB.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    // SIGTERM and SIGINT stop it, through a thread of its own.
    sigset_t signaly;
    sigemptyset(&signaly);
    sigaddset(&signaly, SIGTERM);
    sigaddset(&signaly, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signaly, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return signaly;
}

int sluz(const VolbyServera &v, std::shared_ptr<Databaza> d, const sigset_t &signaly) {
    Nastavenie n;
    n.web = v.web;
    n.za_minutu = static_cast<int>(v.rychlost);
    n.podiel = static_cast<int>(v.podiel);
    // Behind a proxy every client is one address: no bound of its own.
    if (v.na_adresu == 0) n.zivych = 0;
    n.platnost = v.hodiny * 3600;
    n.hlas = [](const std::string &riadok) {
        std::fprintf(stderr, "vandrola-server: %s\n", riadok.c_str());
    };
    Hranice h;
    h.najviac_tela = najviac_tela; // a recording of the longest game the core plays
    h.spojeni = static_cast<size_t>(v.spojeni);
    h.na_adresu = v.na_adresu == 0 ? SIZE_MAX : static_cast<size_t>(v.na_adresu);
    // Tickets handed out and never played for are removed a day after they
    // expired (a late submission is told it expired, not that it is
    // unknown), at the start and then every ten minutes, a bounded batch at
    // a time: every page opened takes one, and none is kept for good. The
    // application's own duties come every ten seconds.
    std::mutex m;
    std::condition_variable cv;
    bool koniec = false;
    const std::unique_ptr<Aplikacia> app = api(d, n);
    std::thread upratovac([&] {
        std::unique_lock z(m);
        for (int kolo = 0;; ++kolo) {
            z.unlock();
            app->chvila();
            if (kolo % 60 == 0) { // every ten minutes
                try {
                    // The lines of games abandoned a minute ago are let go now.
                    const int64_t teraz = static_cast<int64_t>(std::time(nullptr)),
                                  pred = teraz - 24 * 3600;
                    int64_t spolu = 0, r = 0;
                    do {
                        r = d->uprac(pred, teraz - 60, 10000);
                        spolu += r;
                    } while (r == 10000);
                    if (spolu > 0)
                        n.hlas(
                            hlaska("removed %lld expired tickets", static_cast<long long>(spolu)));
                } catch (const Vypadok &e) {
                    n.hlas(hlaska("expired tickets left for now: %s", e.what()));
                }
            }
            z.lock();
            if (cv.wait_for(z, std::chrono::seconds(10), [&] { return koniec; })) break;
        }
    });
    const int r = sluz_http(
        v.hostitel, v.port, h, *app,
        [&](int p) {
            // An IPv6 address in brackets, as a URL writes it.
            const bool v6 = v.hostitel.find(':') != std::string::npos;
            const std::string kde = (v6 ? "[" : "") + v.hostitel + (v6 ? "]" : "");
            std::fprintf(stderr, "vandrola-server: %s\n",
                         hlaska("listening on %s:%d", kde.c_str(), p).c_str());
        },
        signaly);
    {
        std::lock_guard z(m);
        koniec = true;
    }
    cv.notify_all();
    upratovac.join();
    return r;
}

int beh_servera(int argc, char *argv[]) {
    const VolbyServera v = volby_servera(argc, argv);
    switch (v.co) {
    case VolbyServera::Co::zle:
        std::fprintf(stderr, "vandrola-server: %s\n%s", v.chyba.c_str(),
                     hl("Try 'vandrola-server --help'.\n"));
        return 2;
    case VolbyServera::Co::pomoc:
        return std::fputs(hl(pomoc_servera), stdout) == EOF || std::fflush(stdout);
    case VolbyServera::Co::verzia:
        return std::fputs("vandrola-server " VANDROLA_VERZIA "\n", stdout) == EOF ||
               std::fflush(stdout);
    case VolbyServera::Co::zaloha:
        if (je_postgres(v.db)) {
            std::fprintf(stderr, "vandrola-server: %s\n",
                         hl("--backup copies an SQLite database; back PostgreSQL up with its own "
                            "tools (pg_dump)"));
            return 2;
        }
        try {
            zaloha_sqlite(v.db, v.zaloha);
        } catch (const Vypadok &e) {
            std::fprintf(stderr, "vandrola-server: %s\n", e.what());
            return 1;
        }
        return 0;
    case VolbyServera::Co::zasah:
    case VolbyServera::Co::audit: return zasiahni(v);
    case VolbyServera::Co::sluz: break;
    }
    const sigset_t signaly = priprav_proces();
    std::shared_ptr<Databaza> d;
    try {
        d = otvor(v.db);
    } catch (const Vypadok &e) {
        std::fprintf(stderr, "vandrola-server: %s: %s\n", bez_hesla(v.db).c_str(), e.what());
        return 1;
    }
    return sluz(v, std::move(d), signaly);
}
