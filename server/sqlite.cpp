// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "konzola/text.h"
#include "server/databaza.h"
#include "server/hraci.h"
#include "server/schema.h"

namespace {

// A connection's statements, each prepared once and kept: preparing
// costs more than running the short ones here.
struct Pripravene {
    sqlite3 *db = nullptr;
    std::map<std::string, sqlite3_stmt *> s;
    ~Pripravene() {
        for (auto &[_, x] : s) sqlite3_finalize(x);
    }
};

// A write waiting for the next commit: a new ticket, a spent one, a
// submission, or lines of a live game.
struct Cakajuce {
    std::optional<Listok> novy; // given no row when its owner holds one of its table
    // A table's seed kept unless one is (its `id` the seed kept).
    std::optional<std::pair<std::string, uint32_t>> semienko;
    bool spotrebuj = false; // `listok` is spent, with no result
    std::optional<Davka> pripis;
    std::string listok;
    // The submitter's own result, which it keeps until it is answered: the
    // recording is bound from where it is, never copied.
    const Overeny *v = nullptr;
    // What the commit gave: the new row's id and, for a result, the rank it
    // took in that transaction.
    std::promise<std::optional<Ulozeny>> hotovo;
};

struct Spojenie {
    sqlite3 *db = nullptr; // the writer's
    std::mutex m;          // one statement at a time: SQLite's own rule for a shared handle
    Pripravene zapisane;   // the writer's statements, prepared once
    // The database's version as the writer's connection last saw it, which
    // only another connection's commit changes, and how many times it did.
    int64_t verzia = -1;
    std::atomic<uint64_t> zvonka{0};
    // Readers have connections of their own: in WAL they read the last
    // commit while the writer makes the next one durable, several at once.
    struct Citac {
        sqlite3 *db = nullptr;
        std::mutex m;
        Pripravene p;
    };
    std::vector<std::unique_ptr<Citac>> citaci;
    std::atomic<size_t> dalsi{0};
    Citac &citac() { return *citaci[dalsi++ % citaci.size()]; }
    // Writes are committed together, one durable commit for all that came
    // while the last one was being made: each is acknowledged only once the
    // commit that holds it is on the disk.
    std::mutex fronta_m;
    std::condition_variable fronta_cv;
    std::vector<std::unique_ptr<Cakajuce>> fronta;
    bool koniec = false;
    std::thread zapisovac;
    // The WAL is copied back into the database by a thread of its own, so
    // that no commit waits for it.
    sqlite3 *kontrolor = nullptr;
    std::thread kontrola;
    std::condition_variable kontrola_cv;
    bool treba = false;
    int skopirovane = 0; // pages of the WAL already in the database
    ~Spojenie() {
        {
            std::lock_guard z(fronta_m);
            koniec = true;
        }
        fronta_cv.notify_all();
        kontrola_cv.notify_all();
        if (zapisovac.joinable()) zapisovac.join();
        if (kontrola.joinable()) kontrola.join();
        if (kontrolor) sqlite3_close(kontrolor);
        for (auto &[_, x] : zapisane.s) sqlite3_finalize(x);
        zapisane.s.clear();
        for (auto &c : citaci) {
            for (auto &[_, x] : c->p.s) sqlite3_finalize(x);
            c->p.s.clear();
            sqlite3_close(c->db);
        }
        if (db) sqlite3_close(db);
    }
};

[[noreturn]] void zlyhaj(sqlite3 *db, const std::string &co) {
    throw Vypadok(co + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// One statement with its parameters bound by position: prepared afresh,
// or borrowed from a connection's kept ones and made ready again after.
struct Prikaz {
    sqlite3 *db;
    sqlite3_stmt *s = nullptr;
    bool pozicany = false;
    Prikaz(sqlite3 *d, const char *sql) : db(d) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) zlyhaj(db, "prepare");
    }
    Prikaz(Pripravene &p, const std::string &sql) : db(p.db), pozicany(true) {
        auto [it, novy] = p.s.try_emplace(sql, nullptr);
        if (novy && sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &it->second,
                                       nullptr) != SQLITE_OK) {
            p.s.erase(it);
            zlyhaj(db, "prepare");
        }
        s = it->second;
    }
    ~Prikaz() {
        if (!pozicany) {
            sqlite3_finalize(s);
            return;
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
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
    // Bound where it is: `x` must outlast the statement's next `znova`.
    Prikaz &text_na_mieste(int i, const std::string &x) {
        sqlite3_bind_text(s, i, x.data(), static_cast<int>(x.size()), SQLITE_STATIC);
        return *this;
    }
    void znova() { // for the next row, with new parameters
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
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

// A ticket as it is read: used once a result holds it (one row written a
// submission), or once its replay was refused; live once it holds lines.
constexpr char sql_listka[] =
    "SELECT id, seed, plati_do,"
    " pouzity != 0 OR EXISTS (SELECT 1 FROM vysledky WHERE listok = listky.id),"
    " tabulka, EXISTS (SELECT 1 FROM zive WHERE listok = listky.id), vlastnik"
    " FROM listky WHERE ";

// A row of `sql_listka`.
Listok listok_z(Prikaz &p) {
    return Listok{p.t(0), static_cast<uint32_t>(p.c(1)), p.c(2), p.c(3) != 0, p.t(4), p.c(5) != 0,
                  p.t(6)};
}

// A row of `stlpce_zoznamu` or `stlpce_vysledku`; a blanked name shown so,
// unless it is read as stored (`surovy`).
Overeny riadok(Prikaz &p, bool s_nahravkou = true, bool surovy = false) {
    Overeny v;
    v.id = p.c(0);
    v.meno = p.t(1);
    v.dni = p.c(2);
    v.penazi = p.c(3);
    v.cas = p.c(4);
    v.tabulka = p.t(5);
    v.vlastnik = p.t(6);
    v.hrac = p.t(7);
    v.bez_mena = p.c(8) != 0;
    if (v.bez_mena && !surovy) v.meno = bez_mena;
    if (s_nahravkou) v.nahravka = p.t(9);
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
        if (verzia > verzia_schemy())
            throw Vypadok("the database's schema is version " + std::to_string(verzia) +
                          ", newer than this program's " + std::to_string(verzia_schemy()));
        for (const Migracia &m : migracie()) {
            if (m.verzia <= verzia) continue;
            for (const Krok &k : m.kroky)
                if (const std::string &p = prikaz(k, Dialekt::sqlite); !p.empty())
                    vykonaj(db, p.c_str());
            vykonaj(
                db,
                ("INSERT INTO schema (verzia) VALUES (" + std::to_string(m.verzia) + ")").c_str());
        }
        vykonaj(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The committer: takes every write waiting, puts them in one transaction,
// makes it durable, then answers each.
void zapisuj(Spojenie &sp) {
    for (;;) {
        std::vector<std::unique_ptr<Cakajuce>> davka;
        {
            std::unique_lock z(sp.fronta_m);
            sp.fronta_cv.wait(z, [&] { return sp.koniec || !sp.fronta.empty(); });
            if (sp.fronta.empty()) return;
            davka.swap(sp.fronta);
        }
        std::vector<std::optional<Ulozeny>> id(davka.size());
        try {
            std::lock_guard z(sp.m);
            {
                Prikaz v(sp.zapisane, "PRAGMA data_version");
                const int64_t teraz = v.krok() ? v.c(0) : 0;
                if (sp.verzia >= 0 && teraz != sp.verzia) ++sp.zvonka;
                sp.verzia = teraz;
            }
            vykonaj(sp.db, "BEGIN IMMEDIATE");
            try {
                Prikaz n(sp.zapisane, "INSERT INTO listky (id, seed, plati_do, tabulka, vlastnik)"
                                      " VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
                Prikaz sn(sp.zapisane, "INSERT INTO semienka (tabulka, seed) VALUES (?, ?)"
                                       " ON CONFLICT (tabulka) DO NOTHING");
                Prikaz sc(sp.zapisane, "SELECT seed FROM semienka WHERE tabulka = ?");
                Prikaz p(sp.zapisane,
                         "INSERT INTO vysledky (listok, meno, dni, penazi, cas, nahravka,"
                         " tabulka, vlastnik, hrac, bez_mena) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                         " ON CONFLICT (listok) DO NOTHING");
                // Whose a name is: its holder's while they have had a result
                // within the year.
                Prikaz dr(sp.zapisane, std::string(sql_drzitela));
                Prikaz hr(sp.zapisane, std::string(sql_hraca));
                Prikaz rz(sp.zapisane, std::string(sql_rezervacie));
                Prikaz m(sp.zapisane, "UPDATE listky SET pouzity = 1 WHERE id = ?");
                Prikaz k(sp.zapisane,
                         "INSERT INTO pocty (tabulka, dni, pocet) VALUES (?, ?, 1)"
                         " ON CONFLICT (tabulka, dni) DO UPDATE SET pocet = pocet + 1");
                // A batch is a row of its own: appended, the game so far
                // never written again.
                Prikaz zn(sp.zapisane,
                          "INSERT INTO zive (listok, zaciatok, posledne, den, ostava, dlzka,"
                          " citani, adresa, tabulka) VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"
                          " ON CONFLICT (listok) DO NOTHING");
                Prikaz zp(sp.zapisane,
                          "UPDATE zive SET posledne = ?1, den = ?2, ostava = ?3, dlzka = ?4,"
                          " citani = ?5 WHERE listok = ?6 AND dlzka = ?7");
                Prikaz zi(sp.zapisane, "SELECT id FROM zive WHERE listok = ?");
                Prikaz zd(sp.zapisane,
                          "INSERT INTO zive_davky (hra, od, po, riadky) VALUES (?, ?, ?, ?)");
                // A result's rank as this transaction gives it: the writer is
                // the one, so no later commit comes between.
                static const std::string sql_miesta =
                    "SELECT " + miesto_sql("?1", "?2", "?3", "?4");
                Prikaz r(sp.zapisane, sql_miesta);
                // An ended game's lines are let go: a result's recording is its game.
                Prikaz zk(sp.zapisane, "DELETE FROM zive_davky WHERE hra IN"
                                       " (SELECT id FROM zive WHERE listok = ?)");
                for (size_t i = 0; i < davka.size(); ++i) {
                    const Cakajuce &c = *davka[i];
                    if (c.novy) {
                        n.text(1, c.novy->id).cislo(2, c.novy->seed).cislo(3, c.novy->plati_do);
                        n.text(4, c.novy->tabulka).text(5, c.novy->vlastnik).krok();
                        n.znova();
                        if (sqlite3_changes(sp.db) == 1) id[i] = Ulozeny{};
                        continue;
                    }
                    if (c.semienko) {
                        sn.text(1, c.semienko->first).cislo(2, c.semienko->second).krok();
                        sn.znova();
                        sc.text(1, c.semienko->first);
                        if (sc.krok()) id[i] = Ulozeny{sc.c(0), 0};
                        sc.znova();
                        continue;
                    }
                    if (c.spotrebuj) {
                        m.text(1, c.listok).krok();
                        m.znova();
                        zk.text(1, c.listok).krok();
                        zk.znova();
                        id[i] = Ulozeny{};
                        continue;
                    }
                    if (c.pripis) {
                        const Davka &x = *c.pripis;
                        const int64_t po = x.od + static_cast<int64_t>(x.riadky.size());
                        if (x.od == 0) {
                            zn.text(1, c.listok).cislo(2, x.teraz).cislo(3, x.den);
                            zn.cislo(4, x.ostava).cislo(5, po).cislo(6, x.citani);
                            zn.text(7, x.adresa).text(8, x.tabulka).krok();
                            zn.znova();
                        } else {
                            zp.cislo(1, x.teraz).cislo(2, x.den).cislo(3, x.ostava).cislo(4, po);
                            zp.cislo(5, x.citani).text(6, c.listok).cislo(7, x.od).krok();
                            zp.znova();
                        }
                        if (sqlite3_changes(sp.db) != 1) continue; // it holds other bytes
                        zi.text(1, c.listok);
                        if (zi.krok()) id[i] = Ulozeny{zi.c(0), 0};
                        zi.znova();
                        zd.cislo(1, id[i]->id).cislo(2, x.od).cislo(3, po).text(4, x.riadky).krok();
                        zd.znova();
                        continue;
                    }
                    const Overeny &v = *c.v;
                    bool cudzie = false;
                    if (!v.zlozene.empty()) {
                        dr.text(1, v.zlozene).cislo(2, v.cas - rezervacia_sekund);
                        cudzie = dr.krok() && dr.t(0) != v.vlastnik;
                        dr.znova();
                    }
                    p.text(1, c.listok).blob(2, v.meno).cislo(3, v.dni);
                    p.cislo(4, v.penazi).cislo(5, v.cas).text_na_mieste(6, v.nahravka);
                    p.text(7, v.tabulka).text(8, v.vlastnik).text(9, v.hrac);
                    p.cislo(10, cudzie).krok();
                    p.znova();
                    if (sqlite3_changes(sp.db) != 1) continue; // its ticket taken meanwhile
                    id[i] = Ulozeny{sqlite3_last_insert_rowid(sp.db), 1, cudzie};
                    if (!v.vlastnik.empty()) {
                        hr.text(1, v.vlastnik).text(2, v.hrac).cislo(3, v.cas).krok();
                        hr.znova();
                    }
                    k.text(1, v.tabulka).cislo(2, v.dni).krok();
                    k.znova();
                    r.text(1, v.tabulka).cislo(2, v.dni).cislo(3, v.penazi).cislo(4, id[i]->id);
                    if (r.krok()) id[i]->miesto = r.c(0);
                    r.znova();
                    if (!cudzie && !v.vlastnik.empty() && !v.zlozene.empty() &&
                        v.tabulka == tabulka_sveta && id[i]->miesto <= static_cast<int64_t>(10)) {
                        rz.text(1, v.zlozene).text(2, v.vlastnik);
                        rz.cislo(3, v.cas - rezervacia_sekund).krok();
                        rz.znova();
                    }
                    zk.text(1, c.listok).krok();
                    zk.znova();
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

// Called by SQLite after each commit with the WAL's length in pages.
int po_commite(void *sp_, sqlite3 *, const char *, int stran) {
    auto &sp = *static_cast<Spojenie *>(sp_);
    std::lock_guard z(sp.fronta_m);
    if (stran < sp.skopirovane) sp.skopirovane = 0; // the WAL was started over
    if (stran - sp.skopirovane >= 1000) {
        sp.treba = true;
        sp.kontrola_cv.notify_one();
    }
    return SQLITE_OK;
}

// Copies what it can of the WAL into the database, mostly without blocking
// the writer or the readers; the writer starts the WAL over once it is all in.
void kontroluj(Spojenie &sp) {
    for (;;) {
        {
            std::unique_lock z(sp.fronta_m);
            sp.kontrola_cv.wait(z, [&] { return sp.koniec || sp.treba; });
            if (sp.koniec) return;
            sp.treba = false;
        }
        int stran = 0, kopia = 0;
        int r = sqlite3_wal_checkpoint_v2(sp.kontrolor, nullptr, SQLITE_CHECKPOINT_PASSIVE, &stran,
                                          &kopia);
        // Under a steady load some reader always holds the WAL, so the
        // writer would never start it over and it would grow for good; once
        // it is long, the rest is copied with the writer held off for that
        // moment and the WAL is started over.
        if (r == SQLITE_OK && stran >= 4096)
            r = sqlite3_wal_checkpoint_v2(sp.kontrolor, nullptr, SQLITE_CHECKPOINT_RESTART, &stran,
                                          &kopia);
        if (r == SQLITE_OK) {
            std::lock_guard z(sp.fronta_m);
            sp.skopirovane = kopia;
        }
    }
}

// A result's rank in its table, 1 the best.
int64_t miesto(Spojenie &sp, const Overeny &v) {
    auto &c = sp.citac();
    std::lock_guard z(c.m);
    // The days' counts, then two ranges of one day in the ranking's index.
    static const std::string sql = "SELECT " + miesto_sql("?1", "?2", "?3", "?4");
    Prikaz p(c.p, sql.c_str());
    p.text(1, v.tabulka).cislo(2, v.dni).cislo(3, v.penazi).cislo(4, v.id);
    return p.krok() ? p.c(0) : 1;
}

// The operator's port, on the writer's connection.
struct NaSqlite final : Sql {
    sqlite3 *db;
    explicit NaSqlite(sqlite3 *d) : db(d) {}
    Dialekt dialekt() const override { return Dialekt::sqlite; }
    std::vector<std::vector<std::optional<std::string>>>
    dotaz(const std::string &sql, const std::vector<std::string> &p) override {
        Prikaz q(db, sql.c_str());
        for (size_t i = 0; i < p.size(); ++i) q.text(static_cast<int>(i + 1), p[i]);
        std::vector<std::vector<std::optional<std::string>>> r;
        while (q.krok()) {
            auto &riadok = r.emplace_back();
            for (int i = 0; i < sqlite3_column_count(q.s); ++i)
                if (sqlite3_column_type(q.s, i) == SQLITE_NULL)
                    riadok.emplace_back();
                else
                    riadok.emplace_back(q.t(i));
        }
        return r;
    }
};

constexpr const char *hraju = " FROM zive z JOIN listky l ON l.id = z.listok"
                              " WHERE z.tabulka = ?1 AND l.plati_do > ?2 AND l.pouzity = 0"
                              " AND z.citani > 0"
                              " AND NOT EXISTS (SELECT 1 FROM vysledky WHERE listok = z.listok)";

class Sqlite final : public Databaza {
    std::shared_ptr<Spojenie> sp;

    // Every write waits for the commit that holds it.
    auto zapis(std::unique_ptr<Cakajuce> c) const {
        auto f = c->hotovo.get_future();
        {
            std::lock_guard z(sp->fronta_m);
            sp->fronta.push_back(std::move(c));
        }
        sp->fronta_cv.notify_one();
        return f.get(); // after the commit, or its failure thrown
    }

    // A live game, and its lines from byte `od`: its batches that reach past
    // it, in one read with its row.
    auto ziva_kde(const char *kde, auto kluc, int64_t od) const -> std::optional<Ziva> {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string("SELECT z.id, z.listok, z.zaciatok, z.posledne, z.den, z.ostava,"
                                  " z.dlzka, d.od, d.riadky FROM zive z LEFT JOIN zive_davky d"
                                  " ON d.hra = z.id AND d.po > ?2 WHERE z.") +
                          kde + " = ?1 ORDER BY d.od");
        if constexpr (std::is_same_v<decltype(kluc), int64_t>)
            p.cislo(1, kluc);
        else
            p.text(1, kluc);
        p.cislo(2, od);
        std::optional<Ziva> v;
        while (p.krok()) {
            if (!v) v = Ziva{p.c(0), p.t(1), p.c(2), p.c(3), p.c(4), p.c(5), {}, p.c(6)};
            if (sqlite3_column_type(p.s, 8) == SQLITE_NULL) continue;
            const std::string r = p.t(8);
            const int64_t zac = std::clamp<int64_t>(od - p.c(7), 0, static_cast<int64_t>(r.size()));
            v->riadky.append(r, static_cast<size_t>(zac));
        }
        return v;
    }

  public:
    explicit Sqlite(std::shared_ptr<Spojenie> sp) : sp(std::move(sp)) {}

    bool novy_listok(const Listok &l) const override {
        auto c = std::make_unique<Cakajuce>();
        c->novy = l;
        return zapis(std::move(c)).has_value();
    }
    std::optional<Listok> pokus(const std::string &t, const std::string &v) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string(sql_listka) + "tabulka = ? AND vlastnik = ?");
        p.text(1, t).text(2, v);
        if (!p.krok()) return std::nullopt;
        return listok_z(p);
    }
    uint32_t seed_tabulky(const std::string &t, uint32_t navrh) const override {
        {
            auto &c = sp->citac();
            std::lock_guard z(c.m);
            Prikaz p(c.p, "SELECT seed FROM semienka WHERE tabulka = ?");
            p.text(1, t);
            if (p.krok()) return static_cast<uint32_t>(p.c(0));
        }
        auto c = std::make_unique<Cakajuce>();
        c->semienko = {t, navrh};
        const auto u = zapis(std::move(c));
        if (!u) throw Vypadok("the table's seed was not kept");
        return static_cast<uint32_t>(u->id);
    }
    std::vector<std::string> tabulky_hraca(const std::string &h,
                                           const std::string &predpona) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, "SELECT DISTINCT tabulka FROM vysledky WHERE hrac = ?1 AND skryty = 0"
                      " AND substr(tabulka, 1, length(?2)) = ?2");
        p.text(1, h).text(2, predpona);
        std::vector<std::string> v;
        while (p.krok()) v.push_back(p.t(0));
        return v;
    }
    std::optional<Listok> listok(const std::string &id) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        // A ticket is used once a result holds it (one row written a
        // submission), or once its replay was refused.
        Prikaz p(c.p, std::string(sql_listka) + "id = ?");
        p.text(1, id);
        if (!p.krok()) return std::nullopt;
        return listok_z(p);
    }
    void spotrebuj(const std::string &listok) const override {
        auto c = std::make_unique<Cakajuce>();
        c->spotrebuj = true;
        c->listok = listok;
        zapis(std::move(c));
    }
    std::optional<Ulozeny> uloz(const std::string &listok, const Overeny &v) const override {
        auto c = std::make_unique<Cakajuce>();
        c->listok = listok;
        c->v = &v;
        return zapis(std::move(c));
    }
    std::vector<Overeny> poradie(const std::string &tabulka, int64_t od,
                                 int64_t kolko) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string("SELECT ") + stlpce_zoznamu +
                          " FROM vysledky WHERE tabulka = ?1 AND skryty = 0 ORDER BY " +
                          poradie_sql + " LIMIT ?2 OFFSET ?3");
        p.text(1, tabulka).cislo(2, kolko).cislo(3, od);
        std::vector<Overeny> v;
        while (p.krok()) v.push_back(riadok(p, false));
        return v;
    }
    int64_t pocet(const std::string &tabulka) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        // The days' counts again: a few rows, not a count of every result.
        Prikaz p(c.p, "SELECT coalesce(sum(pocet), 0) FROM pocty WHERE tabulka = ?");
        p.text(1, tabulka);
        return p.krok() ? p.c(0) : 0;
    }
    std::optional<Overeny> vysledok(int64_t id) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string("SELECT ") + stlpce_vysledku +
                          " FROM vysledky WHERE id = ? AND skryty = 0");
        p.cislo(1, id);
        if (!p.krok()) return std::nullopt;
        return riadok(p);
    }
    std::optional<Overeny> podany(const std::string &listok) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string("SELECT ") + stlpce_vysledku +
                          " FROM vysledky WHERE listok = ? AND skryty = 0");
        p.text(1, listok);
        if (!p.krok()) return std::nullopt;
        return riadok(p);
    }
    int64_t miesto(const Overeny &v) const override { return ::miesto(*sp, v); }
    std::vector<Overeny> hraca(const std::string &tabulka, const std::string &h, int64_t od,
                               int64_t kolko) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string("SELECT ") + stlpce_zoznamu +
                          " FROM vysledky WHERE hrac = ?1 AND tabulka = ?2 AND skryty = 0"
                          " ORDER BY " +
                          poradie_sql + " LIMIT ?3 OFFSET ?4");
        p.text(1, h).text(2, tabulka).cislo(3, kolko).cislo(4, od);
        std::vector<Overeny> v;
        while (p.krok()) v.push_back(riadok(p, false));
        return v;
    }
    int64_t pocet_hraca(const std::string &tabulka, const std::string &h) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, "SELECT count(*) FROM vysledky WHERE hrac = ?1 AND tabulka = ?2"
                      " AND skryty = 0");
        p.text(1, h).text(2, tabulka);
        return p.krok() ? p.c(0) : 0;
    }
    std::optional<std::string> zakaz(const std::string &vlastnik) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, "SELECT zakaz FROM hraci WHERE vlastnik = ? AND zakaz IS NOT NULL");
        p.text(1, vlastnik);
        if (!p.krok()) return std::nullopt;
        return p.t(0);
    }
    void zasiahni(const Zasah &z,
                  const std::function<Prepis(const Overeny &)> &prepis) const override {
        std::lock_guard zamok(sp->m);
        vykonaj(sp->db, "BEGIN IMMEDIATE");
        try {
            NaSqlite o{sp->db};
            zasiahni_v(o, z, prepis);
            vykonaj(sp->db, "COMMIT");
        } catch (...) {
            sqlite3_exec(sp->db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    std::vector<Zasah> zasahy() const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, "SELECT cas, kto, co, preco FROM zasahy ORDER BY id");
        std::vector<Zasah> v;
        while (p.krok()) {
            Zasah x;
            x.cas = p.c(0);
            x.kto = p.t(1);
            x.opis = p.t(2);
            x.preco = p.t(3);
            v.push_back(std::move(x));
        }
        return v;
    }
    std::optional<int64_t> pripis(const Davka &b) const override {
        auto c = std::make_unique<Cakajuce>();
        c->listok = b.listok;
        c->pripis = b;
        const std::optional<Ulozeny> u = zapis(std::move(c));
        if (!u) return std::nullopt;
        return u->id;
    }
    std::optional<Ziva> ziva_listka(const std::string &listok, int64_t od) const override {
        return ziva_kde("listok", listok, od);
    }
    std::optional<Ziva> ziva(int64_t id, int64_t od) const override {
        return ziva_kde("id", id, od);
    }
    std::vector<Ziva> zive(const std::string &tabulka, int64_t teraz, int64_t od,
                           int64_t kolko) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string("SELECT z.id, z.zaciatok, z.posledne, z.den, z.ostava") + hraju +
                          " ORDER BY z.posledne DESC, z.id DESC LIMIT ?4 OFFSET ?3");
        p.text(1, tabulka).cislo(2, teraz).cislo(3, od).cislo(4, kolko);
        std::vector<Ziva> v;
        while (p.krok()) v.push_back(Ziva{p.c(0), {}, p.c(1), p.c(2), p.c(3), p.c(4), {}, 0});
        return v;
    }
    int64_t pocet_zivych(const std::string &tabulka, int64_t teraz) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, std::string("SELECT count(*)") + hraju);
        p.text(1, tabulka).cislo(2, teraz);
        return p.krok() ? p.c(0) : 0;
    }
    int64_t zive_z_adresy(const std::string &adresa, int64_t teraz) const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, "SELECT count(*) FROM zive z JOIN listky l ON l.id = z.listok"
                      " WHERE z.adresa = ?1 AND l.plati_do > ?2 AND l.pouzity = 0"
                      " AND NOT EXISTS (SELECT 1 FROM vysledky WHERE listok = z.listok)");
        p.text(1, adresa).cislo(2, teraz);
        return p.krok() ? p.c(0) : 0;
    }
    int64_t uprac(int64_t pred, int64_t dosli, int64_t najviac) const override {
        // On the writer's connection, a bounded batch at a time, so that no
        // commit of a submission waits long behind it.
        // Their live games go with them.
        std::lock_guard z(sp->m);
        vykonaj(sp->db, "BEGIN IMMEDIATE");
        try {
            Prikaz k(sp->db, "CREATE TEMP TABLE IF NOT EXISTS stare (id TEXT PRIMARY KEY)");
            k.krok();
            vykonaj(sp->db, "DELETE FROM stare");
            Prikaz v(sp->db, "INSERT INTO stare SELECT id FROM listky WHERE plati_do < ?"
                             " AND NOT EXISTS (SELECT 1 FROM vysledky WHERE listok = listky.id)"
                             " LIMIT ?");
            v.cislo(1, pred).cislo(2, najviac).krok();
            vykonaj(sp->db, "DELETE FROM zive_davky WHERE hra IN"
                            " (SELECT id FROM zive WHERE listok IN (SELECT id FROM stare))");
            vykonaj(sp->db, "DELETE FROM zive WHERE listok IN (SELECT id FROM stare)");
            vykonaj(sp->db, "DELETE FROM listky WHERE id IN (SELECT id FROM stare)");
            const int64_t n = sqlite3_changes(sp->db);
            // The lines of games abandoned, let go.
            Prikaz d(sp->db, "DELETE FROM zive_davky WHERE hra IN (SELECT z.id FROM zive z"
                             " JOIN listky l ON l.id = z.listok WHERE l.plati_do < ?"
                             " AND EXISTS (SELECT 1 FROM zive_davky WHERE hra = z.id) LIMIT ?)");
            d.cislo(1, dosli).cislo(2, najviac).krok();
            vykonaj(sp->db, "COMMIT");
            return n;
        } catch (...) {
            sqlite3_exec(sp->db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    void zije() const override {
        auto &c = sp->citac();
        std::lock_guard z(c.m);
        Prikaz p(c.p, "SELECT 1");
        p.krok();
    }
    uint64_t zmeny_zvonka() const override { return sp->zvonka; }
    // One server is the world: no one to tell, nothing to hear.
    void ohlas(const std::string &) const override {}
    void pocuvaj(const std::function<void(const std::string &)> &,
                 const std::atomic<bool> &) const override {}
};

} // namespace

std::shared_ptr<Databaza> sqlite(const std::string &cesta) {
    // SQLite counts its memory under one lock shared by every connection,
    // which the server's threads would queue on; nothing here reads it.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    auto sp = std::make_shared<Spojenie>();
    if (sqlite3_open_v2(cesta.c_str(), &sp->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        zlyhaj(sp->db, cesta);
    sqlite3_busy_timeout(sp->db, 10000);
    sp->zapisane.db = sp->db;
    // WAL, and a commit that is on the disk before it is acknowledged.
    vykonaj(sp->db, "PRAGMA journal_mode = WAL");
    vykonaj(sp->db, "PRAGMA synchronous = FULL");
    // A WAL started over keeps its file, up to this, rather than growing it
    // again from nothing: growing costs every durable commit more.
    vykonaj(sp->db, "PRAGMA journal_size_limit = 33554432");
    vykonaj(sp->db, "PRAGMA foreign_keys = ON");
    migruj(sp->db);
    for (int i = 0; i < 8; ++i) {
        auto c = std::make_unique<Spojenie::Citac>();
        if (sqlite3_open_v2(cesta.c_str(), &c->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            zlyhaj(c->db, cesta);
        sqlite3_busy_timeout(c->db, 10000);
        c->p.db = c->db;
        sp->citaci.push_back(std::move(c));
    }

    if (sqlite3_open_v2(cesta.c_str(), &sp->kontrolor, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        zlyhaj(sp->kontrolor, cesta);
    sqlite3_busy_timeout(sp->kontrolor, 10000);
    vykonaj(sp->kontrolor, "PRAGMA journal_mode = WAL"); // known to it before its first copy
    sqlite3_wal_hook(sp->db, po_commite, sp.get());
    sp->kontrola = std::thread([raw = sp.get()] { kontroluj(*raw); });
    sp->zapisovac = std::thread([raw = sp.get()] { zapisuj(*raw); });

    return std::make_shared<Sqlite>(sp);
}

void zaloha_sqlite(const std::string &cesta, const std::string &subor) {
    auto chyba = [](const std::string &co, int e) { return Vypadok(co + ": " + std::strerror(e)); };
    // Read as it is, never created: a mistyped path copies nothing.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(cesta.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string e = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw Vypadok(cesta + ": " + e);
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> zavri(db, sqlite3_close);
    sqlite3_busy_timeout(db, 10000);
    // Made beside its place, empty and the owner's alone (it holds every
    // ticket), under a name no one else has; SQLite fills an empty file.
    const size_t lomka = subor.rfind('/');
    const std::string adresar = lomka == std::string::npos ? "."
                                : lomka == 0               ? "/"
                                                           : subor.substr(0, lomka);
    std::string docasny = adresar + "/.vandrola-zaloha.XXXXXX";
    const int fd = mkstemp(docasny.data());
    if (fd < 0) throw chyba(adresar, errno);
    struct Odstran {
        const std::string &cesta;
        int fd;
        bool hotovo = false;
        ~Odstran() {
            close(fd);
            if (!hotovo) unlink(cesta.c_str());
        }
    } odstran{docasny, fd};
    {
        Prikaz p(db, "VACUUM INTO ?");
        p.text(1, docasny);
        p.krok();
    }
    // On the disk before it takes the place of the last one, and its name
    // on the disk after.
    if (fsync(fd) != 0) throw chyba(docasny, errno);
    if (rename(docasny.c_str(), subor.c_str()) != 0) throw chyba(subor, errno);
    odstran.hotovo = true;
    const int d = open(adresar.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) throw chyba(adresar, errno);
    const int r = fsync(d);
    const int e = errno;
    close(d);
    if (r != 0) throw chyba(adresar, e);
}
