// SPDX-License-Identifier: MIT
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/databaza.h"

namespace {

// A submission waiting for the next commit.
struct Cakajuce {
    std::string listok;
    Vysledok v;
    std::promise<std::optional<int64_t>> hotovo;
};

struct Spojenie {
    sqlite3 *db = nullptr; // the writer's
    std::mutex m;          // one statement at a time: SQLite's own rule for a shared handle
    // Readers have connections of their own: in WAL they read the last
    // commit while the writer makes the next one durable, several at once.
    struct Citac {
        sqlite3 *db = nullptr;
        std::mutex m;
    };
    std::vector<std::unique_ptr<Citac>> citaci;
    std::atomic<size_t> dalsi{0};
    Citac &citac() { return *citaci[dalsi++ % citaci.size()]; }
    // Submissions are committed together, one durable commit for all that
    // came while the last one was being made: each is acknowledged only
    // once the commit that holds it is on the disk.
    std::mutex fronta_m;
    std::condition_variable fronta_cv;
    std::vector<std::unique_ptr<Cakajuce>> fronta;
    bool koniec = false;
    std::thread zapisovac;
    ~Spojenie() {
        {
            std::lock_guard z(fronta_m);
            koniec = true;
        }
        fronta_cv.notify_all();
        if (zapisovac.joinable()) zapisovac.join();
        for (auto &c : citaci) sqlite3_close(c->db);
        if (db) sqlite3_close(db);
    }
};

[[noreturn]] void zlyhaj(sqlite3 *db, const std::string &co) {
    throw Vypadok(co + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// One prepared statement with its parameters bound by position.
struct Prikaz {
    sqlite3 *db;
    sqlite3_stmt *s = nullptr;
    Prikaz(sqlite3 *d, const char *sql) : db(d) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) zlyhaj(db, "prepare");
    }
    ~Prikaz() { sqlite3_finalize(s); }
    Prikaz(const Prikaz &) = delete;
    Prikaz &operator=(const Prikaz &) = delete;
    Prikaz &cislo(int i, int64_t x) {
        sqlite3_bind_int64(s, i, x);
        return *this;
    }
    Prikaz &text(int i, const std::string &x) {
        sqlite3_bind_text(s, i, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Prikaz &blob(int i, const std::string &x) {
        sqlite3_bind_blob(s, i, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool krok() { // true: a row
        int r = sqlite3_step(s);
        if (r == SQLITE_ROW) return true;
        if (r == SQLITE_DONE) return false;
        zlyhaj(db, "step");
    }
    int64_t c(int i) { return sqlite3_column_int64(s, i); }
    std::string t(int i) {
        const void *p = sqlite3_column_blob(s, i);
        return p ? std::string(static_cast<const char *>(p),
                               static_cast<size_t>(sqlite3_column_bytes(s, i)))
                 : std::string();
    }
};

void vykonaj(sqlite3 *db, const char *sql) {
    char *chyba = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &chyba) != SQLITE_OK) {
        std::string e = chyba ? chyba : "exec";
        sqlite3_free(chyba);
        throw Vypadok(e);
    }
}

const char STLPCE[] = "id, meno, dni, penazi, cas, nahravka";

Vysledok riadok(Prikaz &p) {
    Vysledok v;
    v.id = p.c(0);
    v.meno = p.t(1);
    v.dni = p.c(2);
    v.penazi = p.c(3);
    v.cas = p.c(4);
    v.nahravka = p.t(5);
    return v;
}

// The schema, from nothing or from an older version to this one.
void migruj(sqlite3 *db) {
    vykonaj(db, "BEGIN IMMEDIATE");
    try {
        vykonaj(db, "CREATE TABLE IF NOT EXISTS schema (verzia INTEGER NOT NULL)");
        int64_t verzia = 0;
        {
            Prikaz p(db, "SELECT max(verzia) FROM schema");
            if (p.krok()) verzia = p.c(0);
        }
        if (verzia > verzia_schemy)
            throw Vypadok("the database's schema is version " + std::to_string(verzia) +
                          ", newer than this program's " + std::to_string(verzia_schemy));
        if (verzia < 1) {
            vykonaj(db, "CREATE TABLE listky (id TEXT PRIMARY KEY, seed INTEGER NOT NULL,"
                        " plati_do INTEGER NOT NULL, pouzity INTEGER NOT NULL DEFAULT 0)");
            vykonaj(db, "CREATE TABLE vysledky (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), meno BLOB NOT NULL,"
                        " dni INTEGER NOT NULL, penazi INTEGER NOT NULL, cas INTEGER NOT NULL,"
                        " nahravka TEXT NOT NULL)");
            vykonaj(db, "CREATE INDEX vysledky_poradie ON vysledky (dni, penazi DESC, id)");
            vykonaj(db, "INSERT INTO schema (verzia) VALUES (1)");
        }
        vykonaj(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The committer: takes every submission waiting, puts them in one
// transaction, makes it durable, then answers each.
void zapisuj(Spojenie &sp) {
    for (;;) {
        std::vector<std::unique_ptr<Cakajuce>> davka;
        {
            std::unique_lock z(sp.fronta_m);
            sp.fronta_cv.wait(z, [&] { return sp.koniec || !sp.fronta.empty(); });
            if (sp.fronta.empty()) return;
            davka.swap(sp.fronta);
        }
        std::vector<std::optional<int64_t>> id(davka.size());
        try {
            std::lock_guard z(sp.m);
            vykonaj(sp.db, "BEGIN IMMEDIATE");
            try {
                for (size_t i = 0; i < davka.size(); ++i) {
                    Prikaz u(sp.db, "UPDATE listky SET pouzity = 1 WHERE id = ? AND pouzity = 0");
                    u.text(1, davka[i]->listok).krok();
                    if (sqlite3_changes(sp.db) != 1) continue; // taken meanwhile
                    const Vysledok &v = davka[i]->v;
                    Prikaz p(sp.db,
                             "INSERT INTO vysledky (listok, meno, dni, penazi, cas, nahravka)"
                             " VALUES (?, ?, ?, ?, ?, ?)");
                    p.text(1, davka[i]->listok).blob(2, v.meno).cislo(3, v.dni);
                    p.cislo(4, v.penazi).cislo(5, v.cas).text(6, v.nahravka).krok();
                    id[i] = sqlite3_last_insert_rowid(sp.db);
                }
                vykonaj(sp.db, "COMMIT");
            } catch (...) {
                sqlite3_exec(sp.db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } catch (...) {
            for (auto &c : davka) c->hotovo.set_exception(std::current_exception());
            continue;
        }
        for (size_t i = 0; i < davka.size(); ++i) davka[i]->hotovo.set_value(id[i]);
    }
}

} // namespace

Databaza sqlite(const std::string &cesta) {
    auto sp = std::make_shared<Spojenie>();
    if (sqlite3_open_v2(cesta.c_str(), &sp->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        zlyhaj(sp->db, cesta);
    sqlite3_busy_timeout(sp->db, 10000);
    // WAL, and a commit that is on the disk before it is acknowledged.
    vykonaj(sp->db, "PRAGMA journal_mode = WAL");
    vykonaj(sp->db, "PRAGMA synchronous = FULL");
    vykonaj(sp->db, "PRAGMA foreign_keys = ON");
    migruj(sp->db);
    for (int i = 0; i < 8; ++i) {
        auto c = std::make_unique<Spojenie::Citac>();
        if (sqlite3_open_v2(cesta.c_str(), &c->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            zlyhaj(c->db, cesta);
        sqlite3_busy_timeout(c->db, 10000);
        sp->citaci.push_back(std::move(c));
    }

    Databaza d;
    d.novy_listok = [sp](const Listok &l) {
        std::lock_guard z(sp->m);
        Prikaz(sp->db, "INSERT INTO listky (id, seed, plati_do) VALUES (?, ?, ?)")
            .text(1, l.id)
            .cislo(2, l.seed)
            .cislo(3, l.plati_do)
            .krok();
    };
    d.listok = [sp](const std::string &id) -> std::optional<Listok> {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.db, "SELECT id, seed, plati_do, pouzity FROM listky WHERE id = ?");
        p.text(1, id);
        if (!p.krok()) return std::nullopt;
        return Listok{p.t(0), static_cast<uint32_t>(p.c(1)), p.c(2), p.c(3) != 0};
    };
    sp->zapisovac = std::thread([raw = sp.get()] { zapisuj(*raw); });
    d.uloz = [sp](const std::string &listok, const Vysledok &v) -> std::optional<int64_t> {
        auto c = std::make_unique<Cakajuce>();
        c->listok = listok;
        c->v = v;
        auto f = c->hotovo.get_future();
        {
            std::lock_guard z(sp->fronta_m);
            sp->fronta.push_back(std::move(c));
        }
        sp->fronta_cv.notify_one();
        return f.get(); // after the commit, or its failure thrown
    };
    d.poradie = [sp](int64_t od, int64_t kolko) {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.db, (std::string("SELECT ") + STLPCE +
                        " FROM vysledky ORDER BY dni, penazi DESC, id LIMIT ? OFFSET ?")
                           .c_str());
        p.cislo(1, kolko).cislo(2, od);
        std::vector<Vysledok> v;
        while (p.krok()) v.push_back(riadok(p));
        return v;
    };
    d.pocet = [sp] {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.db, "SELECT count(*) FROM vysledky");
        return p.krok() ? p.c(0) : 0;
    };
    d.vysledok = [sp](int64_t id) -> std::optional<Vysledok> {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.db, (std::string("SELECT ") + STLPCE + " FROM vysledky WHERE id = ?").c_str());
        p.cislo(1, id);
        if (!p.krok()) return std::nullopt;
        return riadok(p);
    };
    d.miesto = [sp](const Vysledok &v) {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        // Three ranges of the ranking's index, none a scan of the table.
        Prikaz p(c.db, "SELECT (SELECT count(*) FROM vysledky WHERE dni < ?1)"
                       " + (SELECT count(*) FROM vysledky WHERE dni = ?1 AND penazi > ?2)"
                       " + (SELECT count(*) FROM vysledky WHERE dni = ?1 AND penazi = ?2"
                       " AND id < ?3)");
        p.cislo(1, v.dni).cislo(2, v.penazi).cislo(3, v.id);
        return (p.krok() ? p.c(0) : 0) + 1;
    };
    d.zije = [sp] {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.db, "SELECT 1");
        p.krok();
    };
    return d;
}
