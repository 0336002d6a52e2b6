// SPDX-License-Identifier: MIT
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "server/databaza.h"
#include "server/hraci.h"
#include "server/schema.h"

namespace {

// A few connections, each used by one request at a time; a connection that
// broke (the database restarted) is made again at its next use.
struct Bazen {
    std::string spojenie;
    std::mutex m;
    std::condition_variable volne;
    // Idle connections, used as a stack: the one given back last is lent first. A broken one may
    // lie here unnoticed until its next borrower checks it.
    std::vector<PGconn *> ciste;
    // `otvorene` counts the idle connections, the lent ones and those still being made, and stays
    // at or below `najviac`. A thread that holds one connection and waits for a second can wait
    // forever once all 32 are held by such threads.
    size_t otvorene = 0, najviac = 32;
    // Only idle connections are closed here. Each `Spojenie` shares ownership of the pool, so none
    // can still be lent when this runs.
    ~Bazen() {
        for (PGconn *c : ciste) PQfinish(c);
    }
    // Waits while nothing is idle and all 32 places are taken. A null return is not a failure: a
    // place has been reserved, and the caller must either fill it or give it back with
    // `vrat(nullptr)`.
    PGconn *vezmi() {
        std::unique_lock z(m);
        volne.wait(z, [&] { return !ciste.empty() || otvorene < najviac; });
        if (!ciste.empty()) {
            PGconn *c = ciste.back();
            ciste.pop_back();
            return c;
        }
        ++otvorene;
        return nullptr; // made by the caller, outside the lock
    }
    // Null gives back the place alone, for a connection that was closed or could not be made; the
    // thread woken then finds `otvorene` below the limit and makes its own.
    void vrat(PGconn *c) {
        std::lock_guard z(m);
        if (c) {
            ciste.push_back(c);
        } else {
            --otvorene;
        }
        volne.notify_one();
    }
};

struct Vysledky { // a PGresult, freed
    PGresult *r = nullptr;
    explicit Vysledky(PGresult *x) : r(x) {}
    Vysledky(Vysledky &&o) noexcept : r(std::exchange(o.r, nullptr)) {}
    // The swap leaves the old result in `o`, whose destructor frees it. `uloz` relies on this to
    // assign into a result that starts as null.
    Vysledky &operator=(Vysledky &&o) noexcept {
        std::swap(r, o.r);
        return *this;
    }
    ~Vysledky() { PQclear(r); }
};

// One connection for one piece of work, given back when it is done.
struct Spojenie {
    std::shared_ptr<Bazen> b;
    PGconn *c;
    explicit Spojenie(std::shared_ptr<Bazen> bazen) : b(std::move(bazen)), c(b->vezmi()) {
        // An idle connection may have been cut since its last use as far as libpq has noticed; the
        // reset connects again with the same parameters. If that fails too, the check below closes
        // it.
        if (c && PQstatus(c) != CONNECTION_OK) PQreset(c);
        if (!c) {
            // A database that can't be reached is told within 5 s, not the
            // system's two minutes of connecting; the operator's own
            // connect_timeout in the string, given later, counts instead.
            const char *const kluce[] = {"connect_timeout", "dbname", nullptr};
            const char *const hodnoty[] = {"5", b->spojenie.c_str(), nullptr};
            // The last argument, 1, makes libpq expand `dbname` as a whole connection string or
            // URI, whose settings override the keywords given before it.
            c = PQconnectdbParams(kluce, hodnoty, 1);
        }
        // The destructor does not run when a constructor throws, so the connection is closed and
        // its place returned here by hand. Without that, 32 failed attempts would use up the pool.
        // The message is copied first because `PQfinish` frees it.
        if (!c || PQstatus(c) != CONNECTION_OK) {
            std::string e = c ? PQerrorMessage(c) : "out of memory";
            if (c) PQfinish(c);
            c = nullptr;
            b->vrat(nullptr);
            while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
            throw Vypadok(e);
        }
    }
    ~Spojenie() {
        if (!c) return;
        // A connection with a transaction open would let the next borrower's statements join that
        // transaction, so only one that is connected and idle goes back to the stack.
        if (PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) != PQTRANS_IDLE) {
            PQfinish(c); // broken, or left inside a transaction: not to be reused
            b->vrat(nullptr);
        } else {
            b->vrat(c);
        }
    }
    Spojenie(const Spojenie &) = delete;
    Spojenie &operator=(const Spojenie &) = delete;

    // A statement with its parameters bound, never spliced in.
    Vysledky prikaz(const char *sql, const std::vector<std::string> &p = {},
                    const std::vector<int> &binarne = {});
};

// A null result, which libpq gives when it runs out of memory or can't send, has the status of a
// fatal error and so counts as bad.
bool zle(PGresult *r) {
    const ExecStatusType t = PQresultStatus(r);
    return t != PGRES_COMMAND_OK && t != PGRES_TUPLES_OK;
}

// A statement, prepared once a connection under `meno` (at its first use
// there; a connection made again has none and prepares them again), or,
// without a name, parsed each time. A connection found broken outside a
// transaction (the database restarted since it was last used) is made again
// and the statement sent once more (unless `znova` is false): it never
// reached the database, or it is one a second run of changes nothing.
Vysledky vykonaj(Spojenie &s, const char *meno, const char *sql, const std::vector<std::string> &p,
                 const std::vector<int> &binarne, bool znova = true) {
    // `h` points into the strings of `p`, which must outlive the call. Parameters beyond the end
    // of `binarne` go as text, so {0, 1} makes only `$2` binary. libpq reads a text parameter up
    // to its first zero byte and uses the length in `d` only for binary ones.
    std::vector<const char *> h;
    std::vector<int> d, f;
    for (size_t i = 0; i < p.size(); ++i) {
        h.push_back(p[i].data());
        d.push_back(static_cast<int>(p[i].size()));
        f.push_back(i < binarne.size() ? binarne[i] : 0);
    }
    const int n = static_cast<int>(p.size());
    // One attempt, run again unchanged after a reset. The final 0 in the calls asks for results as
    // text, which is why numbers are parsed by `cislo` and bytes unescaped by `bajty`.
    auto raz = [&] {
        if (!meno)
            return Vysledky{PQexecParams(s.c, sql, n, nullptr, h.data(), d.data(), f.data(), 0)};
        // Executes first and prepares only when told the name is unknown, so the extra round trips
        // are paid once a connection. Within a BEGIN that first failure would abort the
        // transaction and the prepare would be refused, so work inside transactions goes through
        // `prikaz`, which uses no name.
        Vysledky r{PQexecPrepared(s.c, meno, n, h.data(), d.data(), f.data(), 0)};
        const char *stav = PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
        if (zle(r.r) && stav && std::string(stav) == "26000") { // not prepared here yet
            // When preparing fails, `r` keeps the earlier error result, but the text thrown below
            // comes from the connection and so tells why the prepare failed.
            Vysledky q{PQprepare(s.c, meno, sql, n, nullptr)};
            if (!zle(q.r)) {
                PQclear(r.r);
                r.r = PQexecPrepared(s.c, meno, n, h.data(), d.data(), f.data(), 0);
            }
        }
        return r;
    };
    // Read before sending, because a broken connection no longer tells whether it was in a
    // transaction. Inside one, the earlier statements are lost with the session, and sending this
    // one again would run it alone, outside the transaction it belonged to.
    const bool mimo = PQtransactionStatus(s.c) == PQTRANS_IDLE;
    Vysledky r = raz();
    // Only a lost connection is tried again. An error the server reported, such as a violated
    // constraint, leaves the connection good and is thrown at once.
    if (zle(r.r) && znova && mimo && PQstatus(s.c) == CONNECTION_BAD) {
        PQreset(s.c);
        if (PQstatus(s.c) == CONNECTION_OK) r = raz();
    }
    if (zle(r.r)) {
        std::string e = PQerrorMessage(s.c);
        while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
        throw Vypadok(e);
    }
    return r;
}

// Outside a transaction this may send the statement twice when the connection breaks, so a
// statement given to it there must bear a second run.
Vysledky Spojenie::prikaz(const char *sql, const std::vector<std::string> &p,
                          const std::vector<int> &binarne) {
    return vykonaj(*this, nullptr, sql, p, binarne);
}

// `meno` must stand for one SQL text only: a connection that has prepared the name runs that text
// whatever `sql` says later. `uloz` and `miesto` both use the name "miesto", and build the same
// text for it.
Vysledky pripraveny(Spojenie &s, const char *meno, const char *sql,
                    const std::vector<std::string> &p = {}, const std::vector<int> &binarne = {},
                    bool znova = true) {
    return vykonaj(s, meno, sql, p, binarne, znova);
}

// The column must not be NULL: libpq gives that as an empty string, on which `stoll` throws
// `std::invalid_argument` rather than `Vypadok`. Hence the `coalesce` around the sums and maxima
// read with it.
int64_t cislo(const Vysledky &r, int riadok, int stlpec) {
    return std::stoll(PQgetvalue(r.r, riadok, stlpec));
}

// A bytea column in text form (\x hex) as its bytes.
std::string bajty(const Vysledky &r, int riadok, int stlpec) {
    // The length comes from the unescaping and not from a terminator, so zero bytes in the middle
    // are kept. The buffer is libpq's own and has to be freed with `PQfreemem`.
    size_t n = 0;
    unsigned char *b = PQunescapeBytea(
        reinterpret_cast<const unsigned char *>(PQgetvalue(r.r, riadok, stlpec)), &n);
    if (!b) throw Vypadok("out of memory");
    std::string s(reinterpret_cast<char *>(b), n);
    PQfreemem(b);
    return s;
}

// Columns are read by position, so `stlpce_vysledku` and `stlpce_zoznamu` must both keep this
// order for the first nine. Column 9, the recording, is read only when `s_nahravkou` is true; the
// lists pass false and leave it empty.
Overeny riadok(const Vysledky &r, int i, bool s_nahravkou = true) {
    Overeny v;
    v.id = cislo(r, i, 0);
    v.meno = bajty(r, i, 1);
    v.dni = cislo(r, i, 2);
    v.penazi = cislo(r, i, 3);
    v.cas = cislo(r, i, 4);
    v.tabulka = PQgetvalue(r.r, i, 5);
    v.vlastnik = PQgetvalue(r.r, i, 6);
    v.hrac = PQgetvalue(r.r, i, 7);
    v.bez_mena = cislo(r, i, 8) != 0;
    // The stored name is replaced only in the value handed out. The flag stays set beside it, so a
    // caller can tell this from a player who typed the same words.
    if (v.bez_mena) v.meno = bez_mena;
    if (s_nahravkou) v.nahravka = PQgetvalue(r.r, i, 9);
    return v;
}

// The schema, from nothing or from an older version, by one server at a
// time however many start at once.
void migruj(Spojenie &s) {
    // All the steps and their version rows commit together: a failure anywhere leaves the schema
    // as it was before.
    s.prikaz("BEGIN");
    try {
        // Held until the transaction ends. A second server waits here, and its later statements
        // then see what the first committed, so it reads the new version below and skips the steps
        // already done.
        s.prikaz("SELECT pg_advisory_xact_lock(7361626)");
        s.prikaz("CREATE TABLE IF NOT EXISTS schema (verzia INTEGER NOT NULL)");
        Vysledky r = s.prikaz("SELECT coalesce(max(verzia), 0) FROM schema");
        const int64_t verzia = cislo(r, 0, 0);
        // An older program stops here before it changes anything in a schema it does not know.
        if (verzia > verzia_schemy())
            throw Vypadok("the database's schema is version " + std::to_string(verzia) +
                          ", newer than this program's " + std::to_string(verzia_schemy()));
        for (const Migracia &m : migracie()) {
            // `verzia` is the version found at the start. With 3 stored and migrations up to 5,
            // those numbered 1 to 3 are skipped, and 4 and 5 run, each adding its own row, so that
            // the maximum is then 5.
            if (m.verzia <= verzia) continue;
            for (const Krok &k : m.kroky) {
                const std::string &p = prikaz(k, Dialekt::postgres);
                // An empty text means the step has nothing to do in this dialect.
                if (p.empty()) continue;
                if (!k.volitelny) {
                    s.prikaz(p.c_str());
                    continue;
                }
                // A failed statement aborts the whole transaction in PostgreSQL. The savepoint
                // limits the loss to this one step, so the migration can go on without it.
                s.prikaz("SAVEPOINT volitelny");
                try {
                    s.prikaz(p.c_str());
                } catch (const Vypadok &) { // a PostgreSQL built without it
                    // If the step failed because the connection broke, this statement throws as
                    // well, and the outer handler ends the migration instead of treating the step
                    // as merely unavailable.
                    s.prikaz("ROLLBACK TO SAVEPOINT volitelny");
                }
            }
            s.prikaz(
                ("INSERT INTO schema (verzia) VALUES (" + std::to_string(m.verzia) + ")").c_str());
        }
        s.prikaz("COMMIT");
    } catch (...) {
        // Sent with plain `PQexec`, because `prikaz` would throw on a broken connection and
        // replace the error being passed on. After a rollback that works, the connection is idle
        // and can go back to the pool.
        PQclear(PQexec(s.c, "ROLLBACK"));
        throw;
    }
}

// The operator's port, on one connection in its transaction.
struct NaPostgres final : Sql {
    // Borrowed, not owned: the `Spojenie` and the transaction open on it must outlast this object.
    Spojenie &s;
    explicit NaPostgres(Spojenie &x) : s(x) {}
    Dialekt dialekt() const override { return Dialekt::postgres; }
    std::vector<std::vector<std::optional<std::string>>>
    dotaz(const std::string &sql, const std::vector<std::string> &p) override {
        Vysledky r = s.prikaz(sql.c_str(), p);
        std::vector<std::vector<std::optional<std::string>>> v;
        for (int i = 0; i < PQntuples(r.r); ++i) {
            // NULL becomes an empty optional, kept apart from an empty string, which libpq would
            // otherwise return for both.
            auto &riadok = v.emplace_back();
            for (int j = 0; j < PQnfields(r.r); ++j)
                if (PQgetisnull(r.r, i, j))
                    riadok.emplace_back();
                else
                    riadok.emplace_back(PQgetvalue(r.r, i, j));
        }
        return v;
    }
};

// `$1` is the table and `$2` the present time, so a query built on this numbers its own parameters
// from `$3`. The end is exclusive: a ticket with `plati_do` 1000 is still counted at 999 and no
// longer at 1000.
const std::string hraju = " FROM zive z JOIN listky l ON l.id = z.listok"
                          " WHERE z.tabulka = $1 AND l.plati_do > $2 AND NOT l.pouzity"
                          " AND z.citani > 0"
                          " AND NOT EXISTS (SELECT 1 FROM vysledky"
                          " WHERE listok = z.listok)";

// The pool is the only state the object holds, so many threads can call its methods at once. Each
// method that takes a connection from the pool takes one and gives it back on return or throw.
class Postgres final : public Databaza {
    std::shared_ptr<Bazen> b;

    // A live game, and its lines from byte `od`: its batches that reach past
    // it, in one statement with its row.
    auto ziva_kde(const char *kde, const std::string &kluc, int64_t od) const
        -> std::optional<Ziva> {
        // `kde` is pasted into the SQL as a column name, so it must be a literal of the program,
        // as "listok" and "id" are in the two callers; the key's value is bound.
        Spojenie s(b);
        Vysledky r = s.prikaz(
            (std::string("SELECT z.id, z.listok, z.zaciatok, z.posledne, z.den, z.ostava, z.dlzka,"
                         " d.od, d.riadky FROM zive z LEFT JOIN zive_davky d ON d.hra = z.id"
                         " AND d.po > $2 WHERE z.") +
             kde + " = $1 ORDER BY d.od")
                .c_str(),
            {kluc, std::to_string(od)});
        // The left join gives a game at least one row even when no batch reaches past `od`. No
        // rows therefore means no such game, while a game with nothing new comes back with empty
        // lines.
        if (PQntuples(r.r) == 0) return std::nullopt;
        // The last field is the game's whole length in bytes, not that of the lines returned, so
        // it can be compared with `od`.
        Ziva v{cislo(r, 0, 0),
               PQgetvalue(r.r, 0, 1),
               cislo(r, 0, 2),
               cislo(r, 0, 3),
               cislo(r, 0, 4),
               cislo(r, 0, 5),
               {},
               cislo(r, 0, 6)};
        for (int i = 0; i < PQntuples(r.r); ++i) {
            if (PQgetisnull(r.r, i, 7)) continue;
            const std::string_view riadky(PQgetvalue(r.r, i, 8),
                                          static_cast<size_t>(PQgetlength(r.r, i, 8)));
            // The first batch may begin before `od`. With `od` 120 and batches at 100 to 150 and
            // 150 to 180, the first gives 120 - 100 = 20 and loses its first 20 bytes; the second
            // gives -30, clamped to 0, and is appended whole.
            const int64_t zac =
                std::clamp<int64_t>(od - cislo(r, i, 7), 0, static_cast<int64_t>(riadky.size()));
            v.riadky.append(riadky.substr(static_cast<size_t>(zac)));
        }
        return v;
    }

  public:
    explicit Postgres(std::shared_ptr<Bazen> b) : b(std::move(b)) {}

    bool novy_listok(const Listok &l) const override {
        Spojenie s(b);
        Vysledky r = pripraveny(
            s, "novy_listok",
            "INSERT INTO listky (id, seed, plati_do, tabulka, vlastnik)"
            " VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING",
            {l.id, std::to_string(l.seed), std::to_string(l.plati_do), l.tabulka, l.vlastnik});
        return std::string(PQcmdTuples(r.r)) == "1";
    }
    // The ticket this owner holds for the table, if there is one. It counts as used when it is
    // marked so or when a result holds it, the same rule as in `listok`.
    std::optional<Listok> pokus(const std::string &t, const std::string &v) const override {
        Spojenie s(b);
        Vysledky r =
            pripraveny(s, "pokus",
                       "SELECT id, seed, plati_do,"
                       " pouzity OR EXISTS (SELECT 1 FROM vysledky WHERE listok = listky.id),"
                       " tabulka, EXISTS (SELECT 1 FROM zive WHERE listok = listky.id), vlastnik"
                       " FROM listky WHERE tabulka = $1 AND vlastnik = $2",
                       {t, v});
        if (PQntuples(r.r) == 0) return std::nullopt;
        // Booleans come in text form as "t" or "f", so the first character decides. The values
        // follow the order of the fields of `Listok`, and the query's columns must keep to it.
        return Listok{PQgetvalue(r.r, 0, 0), static_cast<uint32_t>(cislo(r, 0, 1)),
                      cislo(r, 0, 2),        PQgetvalue(r.r, 0, 3)[0] == 't',
                      PQgetvalue(r.r, 0, 4), PQgetvalue(r.r, 0, 5)[0] == 't',
                      PQgetvalue(r.r, 0, 6)};
    }
    // Inserted unless there, then read: under READ COMMITTED the insert
    // that lost waits for the one that won, whose row the read then sees.
    uint32_t seed_tabulky(const std::string &t, uint32_t navrh) const override {
        // The two statements are separate transactions, so the second sees what was committed
        // during the first. If two servers propose 5 and 9 and the one with 5 commits first, both
        // return 5.
        Spojenie s(b);
        pripraveny(s, "semienko",
                   "INSERT INTO semienka (tabulka, seed) VALUES ($1, $2)"
                   " ON CONFLICT (tabulka) DO NOTHING",
                   {t, std::to_string(navrh)});
        Vysledky r =
            pripraveny(s, "semienko_tabulky", "SELECT seed FROM semienka WHERE tabulka = $1", {t});
        if (PQntuples(r.r) == 0) throw Vypadok("the table's seed was not kept");
        return static_cast<uint32_t>(cislo(r, 0, 0));
    }
    // Tables where the player has at least one result not hidden, each once and in no set order.
    // `starts_with` takes the prefix literally, whereas LIKE would read % and _ in it as
    // wildcards.
    std::vector<std::string> tabulky_hraca(const std::string &h,
                                           const std::string &predpona) const override {
        Spojenie s(b);
        Vysledky r = pripraveny(s, "tabulky_hraca",
                                "SELECT DISTINCT tabulka FROM vysledky WHERE hrac = $1"
                                " AND skryty = 0 AND starts_with(tabulka, $2)",
                                {h, predpona});
        std::vector<std::string> v;
        for (int i = 0; i < PQntuples(r.r); ++i) v.push_back(PQgetvalue(r.r, i, 0));
        return v;
    }
    std::optional<Listok> listok(const std::string &id) const override {
        Spojenie s(b);
        // A ticket is used once a result holds it (one row written a
        // submission), or once its replay was refused.
        Vysledky r =
            pripraveny(s, "listok",
                       "SELECT id, seed, plati_do,"
                       " pouzity OR EXISTS (SELECT 1 FROM vysledky WHERE listok = listky.id),"
                       " tabulka, EXISTS (SELECT 1 FROM zive WHERE listok = listky.id), vlastnik"
                       " FROM listky WHERE id = $1",
                       {id});
        if (PQntuples(r.r) == 0) return std::nullopt;
        return Listok{PQgetvalue(r.r, 0, 0), static_cast<uint32_t>(cislo(r, 0, 1)),
                      cislo(r, 0, 2),        PQgetvalue(r.r, 0, 3)[0] == 't',
                      PQgetvalue(r.r, 0, 4), PQgetvalue(r.r, 0, 5)[0] == 't',
                      PQgetvalue(r.r, 0, 6)};
    }
    // The delete in the WITH runs although nothing reads from it, in one transaction with the
    // mark. The row in `zive` stays, so the ticket still shows as having had a live game; a second
    // call changes nothing more.
    void spotrebuj(const std::string &listok) const override {
        Spojenie s(b);
        pripraveny(s, "spotrebuj",
                   "WITH z AS (DELETE FROM zive_davky WHERE hra IN"
                   " (SELECT id FROM zive WHERE listok = $1))"
                   " UPDATE listky SET pouzity = true WHERE id = $1",
                   {listok});
    }
    // Everything in the statement hangs on `n`, the inserted row. If the ticket already has a
    // result, `n` is empty, so nothing is counted, deleted or named, and no row comes back: that
    // is the empty return. The parts share one snapshot and can't see each other's writes in the
    // tables, so the rank takes the new row's values from `n`.
    std::optional<Ulozeny> uloz(const std::string &listok, const Overeny &v) const override {
        // A day's count is spread over 16 rows by id, so id 35 adds to `kus` 3, and submissions at
        // the same moment seldom wait for one row; readers must sum them. An empty owner is not
        // entered among the players and takes no name, but its own name is still hidden when
        // another holds it.
        Spojenie s(b);
        // The result, its day's count and its rank in one statement, so in
        // one transaction, acknowledged only once it has committed. The rank
        // is the result's among those committed before it.
        // Its name shown only when no one else holds it; its owner's last
        // result kept; and the name theirs when it enters the ten.
        static const std::string sql =
            "WITH o AS (SELECT 1 FROM mena m JOIN hraci h ON h.vlastnik = m.vlastnik"
            " WHERE m.meno = $10 AND h.naposledy > $11 AND m.vlastnik <> $8),"
            " n AS (INSERT INTO vysledky (listok, meno, dni, penazi, cas, nahravka, tabulka,"
            " vlastnik, hrac, bez_mena) SELECT $1, $2, $3, $4, $5, $6, $7, $8, $9,"
            " CASE WHEN EXISTS (SELECT 1 FROM o) THEN 1 ELSE 0 END"
            " ON CONFLICT (listok) DO NOTHING RETURNING id, dni, bez_mena),"
            " k AS (INSERT INTO pocty (tabulka, dni, kus, pocet) SELECT $7, dni, id % 16, 1 FROM n"
            " ON CONFLICT (tabulka, dni, kus) DO UPDATE SET pocet = pocty.pocet + 1),"
            // An ended game's lines are let go: a result's recording is its game.
            " z AS (DELETE FROM zive_davky WHERE hra IN (SELECT id FROM zive WHERE listok = $1)"
            " AND EXISTS (SELECT 1 FROM n)),"
            " h AS (INSERT INTO hraci (vlastnik, hrac, naposledy) SELECT $8, $9, $5 FROM n"
            " WHERE $8 <> '' ON CONFLICT (vlastnik) DO UPDATE"
            " SET naposledy = greatest(hraci.naposledy, excluded.naposledy)),"
            " r AS (SELECT id, bez_mena, " +
            miesto_sql("$7", "n.dni", "$4", "n.id") +
            " AS miesto FROM n),"
            " m AS (INSERT INTO mena (meno, vlastnik) SELECT $10, $8 FROM r WHERE $8 <> ''"
            " AND $10 <> '' AND $7 = 'svet' AND r.bez_mena = 0 AND r.miesto <= 10"
            " ON CONFLICT (meno) DO UPDATE"
            " SET vlastnik = excluded.vlastnik WHERE NOT EXISTS (SELECT 1 FROM hraci x"
            " WHERE x.vlastnik = mena.vlastnik AND x.naposledy > $11))"
            " SELECT id, miesto, bez_mena FROM r";
        // In the order of `$1` to `$11`. `$2` is the name to show, and `$10` the form by which
        // names are compared and held. `$11` is the limit of a reservation: with `cas` 1000 and a
        // reservation of 300 it is 700, so a holder last seen at 701 keeps the name and one at 700
        // does not.
        const std::vector<std::string> p{listok,
                                         v.meno,
                                         std::to_string(v.dni),
                                         std::to_string(v.penazi),
                                         std::to_string(v.cas),
                                         v.nahravka,
                                         v.tabulka,
                                         v.vlastnik,
                                         v.hrac,
                                         v.zlozene,
                                         std::to_string(v.cas - rezervacia_sekund)};
        Vysledky r{nullptr};
        try {
            // No automatic second sending here. If the first had committed and only its answer was
            // lost, a second would meet the conflict, return no row, and the player's own result
            // would be told as a ticket already taken.
            r = pripraveny(s, "uloz", sql.c_str(), p, {0, 1}, false);
        } catch (const Vypadok &) {
            // The connection broke with the statement sent: it may have
            // committed, its answer lost. Once connected again, a result
            // of this ticket with this very recording is that commit, and
            // told as made; else the statement is sent again.
            if (PQstatus(s.c) != CONNECTION_BAD) throw;
            PQreset(s.c);
            if (PQstatus(s.c) != CONNECTION_OK) throw;
            Vysledky m =
                s.prikaz("SELECT id, dni, penazi, nahravka, tabulka, bez_mena FROM vysledky"
                         " WHERE listok = $1",
                         {listok});
            // The recording has to match as well. If the ticket was taken by a different one, the
            // insert is sent again below, meets the conflict and ends in the empty return.
            if (PQntuples(m.r) == 1 && v.nahravka == PQgetvalue(m.r, 0, 3)) {
                static const std::string poradie = "SELECT " + miesto_sql("$1", "$2", "$3", "$4");
                const std::string id = PQgetvalue(m.r, 0, 0);
                // The rank is worked out now, from the stored row's values, so it can differ from
                // the one in the lost answer if other results came in between.
                Vysledky k = pripraveny(
                    s, "miesto", poradie.c_str(),
                    {PQgetvalue(m.r, 0, 4), PQgetvalue(m.r, 0, 1), PQgetvalue(m.r, 0, 2), id});
                return Ulozeny{std::stoll(id), cislo(k, 0, 0),
                               std::string(PQgetvalue(m.r, 0, 5)) != "0"};
            }
            r = pripraveny(s, "uloz", sql.c_str(), p, {0, 1});
        }
        if (PQntuples(r.r) == 0) return std::nullopt; // its ticket taken meanwhile
        return Ulozeny{cislo(r, 0, 0), cislo(r, 0, 1), cislo(r, 0, 2) != 0};
    }
    std::vector<Overeny> poradie(const std::string &tabulka, int64_t od,
                                 int64_t kolko) const override {
        Spojenie s(b);
        // The limit is `$2` and the offset `$3`, so `kolko` is bound before `od`. An offset past
        // the end gives an empty list. The recordings are left out, hence the false passed to
        // `riadok`.
        Vysledky r = s.prikaz((std::string("SELECT ") + stlpce_zoznamu +
                               " FROM vysledky WHERE tabulka = $1 AND skryty = 0 ORDER BY " +
                               poradie_sql + " LIMIT $2 OFFSET $3")
                                  .c_str(),
                              {tabulka, std::to_string(kolko), std::to_string(od)});
        std::vector<Overeny> v;
        for (int i = 0; i < PQntuples(r.r); ++i) v.push_back(riadok(r, i, false));
        return v;
    }
    int64_t pocet(const std::string &tabulka) const override {
        Spojenie s(b);
        // The days' counts again: a few rows, not a count of every result.
        return cislo(
            s.prikaz("SELECT coalesce(sum(pocet), 0) FROM pocty WHERE tabulka = $1", {tabulka}), 0,
            0);
    }
    // A hidden result is answered just like one that does not exist.
    std::optional<Overeny> vysledok(int64_t id) const override {
        Spojenie s(b);
        Vysledky r = s.prikaz((std::string("SELECT ") + stlpce_vysledku +
                               " FROM vysledky WHERE id = $1 AND skryty = 0")
                                  .c_str(),
                              {std::to_string(id)});
        if (PQntuples(r.r) == 0) return std::nullopt;
        return riadok(r, 0);
    }
    // Empty for a hidden result too, although its ticket still counts as used in `listok`, which
    // does not look at `skryty`.
    std::optional<Overeny> podany(const std::string &listok) const override {
        Spojenie s(b);
        Vysledky r = s.prikaz((std::string("SELECT ") + stlpce_vysledku +
                               " FROM vysledky WHERE listok = $1 AND skryty = 0")
                                  .c_str(),
                              {listok});
        if (PQntuples(r.r) == 0) return std::nullopt;
        return riadok(r, 0);
    }
    // `v` must carry its table, days, money and id; the other fields play no part in the rank.
    int64_t miesto(const Overeny &v) const override {
        static const std::string sql = "SELECT " + miesto_sql("$1", "$2", "$3", "$4");
        Spojenie s(b);
        return cislo(pripraveny(s, "miesto", sql.c_str(),
                                {v.tabulka, std::to_string(v.dni), std::to_string(v.penazi),
                                 std::to_string(v.id)}),
                     0, 0);
    }
    std::vector<Overeny> hraca(const std::string &tabulka, const std::string &h, int64_t od,
                               int64_t kolko) const override {
        Spojenie s(b);
        Vysledky r = s.prikaz((std::string("SELECT ") + stlpce_zoznamu +
                               " FROM vysledky WHERE hrac = $1 AND tabulka = $2 AND skryty = 0"
                               " ORDER BY " +
                               poradie_sql + " LIMIT $3 OFFSET $4")
                                  .c_str(),
                              {h, tabulka, std::to_string(kolko), std::to_string(od)});
        std::vector<Overeny> v;
        for (int i = 0; i < PQntuples(r.r); ++i) v.push_back(riadok(r, i, false));
        return v;
    }
    // Counted with the same conditions as the list in `hraca`, so that its pages and this total
    // agree.
    int64_t pocet_hraca(const std::string &tabulka, const std::string &h) const override {
        Spojenie s(b);
        return cislo(s.prikaz("SELECT count(*) FROM vysledky WHERE hrac = $1 AND tabulka = $2"
                              " AND skryty = 0",
                              {h, tabulka}),
                     0, 0);
    }
    // An unknown owner and one whose `zakaz` is NULL both give none. An empty text is still a
    // value, so callers must test the optional and not the string.
    std::optional<std::string> zakaz(const std::string &vlastnik) const override {
        Spojenie s(b);
        Vysledky r = pripraveny(s, "zakaz",
                                "SELECT zakaz FROM hraci WHERE vlastnik = $1 AND zakaz IS NOT NULL",
                                {vlastnik});
        if (PQntuples(r.r) == 0) return std::nullopt;
        return std::string(PQgetvalue(r.r, 0, 0));
    }
    // `prepis` is called while the transaction, its lock and a pooled connection are held, so a
    // slow one delays other operators, and one that took a connection from this pool would need a
    // second place there.
    void zasiahni(const Zasah &z,
                  const std::function<Prepis(const Overeny &)> &prepis) const override {
        Spojenie s(b);
        s.prikaz("BEGIN");
        try {
            // One operator at a time, whatever servers write meanwhile.
            s.prikaz("SELECT pg_advisory_xact_lock(7361627)");
            // Every statement of `zasiahni_v` made through this port joins the transaction opened
            // above, so the whole intervention takes effect or none of it does.
            NaPostgres o{s};
            zasiahni_v(o, z, prepis);
            s.prikaz("COMMIT");
        } catch (...) {
            PQclear(PQexec(s.c, "ROLLBACK"));
            throw;
        }
    }
    std::vector<Zasah> zasahy() const override {
        Spojenie s(b);
        Vysledky r = s.prikaz("SELECT cas, kto, co, preco FROM zasahy ORDER BY id");
        std::vector<Zasah> v;
        for (int i = 0; i < PQntuples(r.r); ++i) {
            Zasah x;
            x.cas = cislo(r, i, 0);
            x.kto = PQgetvalue(r.r, i, 1);
            x.opis = PQgetvalue(r.r, i, 2);
            x.preco = PQgetvalue(r.r, i, 3);
            v.push_back(std::move(x));
        }
        return v;
    }
    // Every change comes with its news (`ohlas`).
    uint64_t zmeny_zvonka() const override { return 0; }
    // Two limits of age: tickets that ended before `dosli` lose their games' lines, and those that
    // ended before `pred` are deleted if no result holds them. Each part handles at most
    // `najviac`, so a large backlog takes several calls.
    int64_t uprac(int64_t pred, int64_t dosli, int64_t najviac) const override {
        Spojenie s(b);
        // The lines of games abandoned, let go.
        s.prikaz("DELETE FROM zive_davky WHERE hra IN (SELECT z.id FROM zive z"
                 " JOIN listky l ON l.id = z.listok WHERE l.plati_do < $1"
                 " AND EXISTS (SELECT 1 FROM zive_davky WHERE hra = z.id) LIMIT $2)",
                 {std::to_string(dosli), std::to_string(najviac)});
        // Their live games go with them, in the same statement.
        Vysledky r =
            s.prikaz("WITH stare AS (SELECT id FROM listky WHERE plati_do < $1"
                     " AND NOT EXISTS (SELECT 1 FROM vysledky WHERE listok = listky.id) LIMIT $2),"
                     " d AS (DELETE FROM zive_davky WHERE hra IN"
                     " (SELECT id FROM zive WHERE listok IN (SELECT id FROM stare))),"
                     " z AS (DELETE FROM zive WHERE listok IN (SELECT id FROM stare))"
                     " DELETE FROM listky WHERE id IN (SELECT id FROM stare)",
                     {std::to_string(pred), std::to_string(najviac)});
        // The count is that of the outermost DELETE, the tickets; lines and live games removed are
        // not in it.
        return static_cast<int64_t>(std::stoll(PQcmdTuples(r.r)));
    }
    std::optional<int64_t> pripis(const Davka &x) const override {
        Spojenie s(b);
        // One statement: a batch is a row of its own, appended only where
        // the game holds `od` bytes. Sent again on a new connection, it
        // finds its own lines there and adds nothing.
        const std::string po = std::to_string(x.od + static_cast<int64_t>(x.riadky.size()));
        Vysledky r =
            x.od == 0
                ? pripraveny(s, "zive_nova",
                             "WITH z AS (INSERT INTO zive (listok, zaciatok, posledne, den, ostava,"
                             " dlzka, citani, adresa, tabulka)"
                             " VALUES ($1, $2, $2, $3, $4, $5, $6, $7, $9)"
                             " ON CONFLICT (listok) DO NOTHING RETURNING id)"
                             " INSERT INTO zive_davky (hra, od, po, riadky)"
                             " SELECT id, 0, $5, $8 FROM z RETURNING hra",
                             {x.listok, std::to_string(x.teraz), std::to_string(x.den),
                              std::to_string(x.ostava), po, std::to_string(x.citani), x.adresa,
                              x.riadky, x.tabulka})
                : pripraveny(s, "zive_pripis",
                             "WITH z AS (UPDATE zive SET posledne = $1, den = $2, ostava = $3,"
                             " dlzka = $4, citani = $5 WHERE listok = $6 AND dlzka = $7"
                             " RETURNING id) INSERT INTO zive_davky (hra, od, po, riadky)"
                             " SELECT id, $7, $4, $8 FROM z RETURNING hra",
                             {std::to_string(x.teraz), std::to_string(x.den),
                              std::to_string(x.ostava), po, std::to_string(x.citani), x.listok,
                              std::to_string(x.od), x.riadky});
        // None means nothing was added: the game is not at `od`, or for `od` 0 it already exists.
        // That includes a batch whose first sending did commit before the connection broke, so the
        // caller has to compare with what is stored before calling it a conflict.
        if (PQntuples(r.r) == 0) return std::nullopt;
        return cislo(r, 0, 0);
    }
    std::optional<Ziva> ziva_listka(const std::string &listok, int64_t od) const override {
        return ziva_kde("listok", listok, od);
    }
    std::optional<Ziva> ziva(int64_t id, int64_t od) const override {
        return ziva_kde("id", std::to_string(id), od);
    }
    // Latest activity first, with the id to settle ties so that pages keep one order. The ticket,
    // the lines and the length are left blank: a 0 there is not the game's real length.
    std::vector<Ziva> zive(const std::string &tabulka, int64_t teraz, int64_t od,
                           int64_t kolko) const override {
        Spojenie s(b);
        Vysledky r =
            s.prikaz(("SELECT z.id, z.zaciatok, z.posledne, z.den, z.ostava" + hraju +
                      " ORDER BY z.posledne DESC, z.id DESC LIMIT $4 OFFSET $3")
                         .c_str(),
                     {tabulka, std::to_string(teraz), std::to_string(od), std::to_string(kolko)});
        std::vector<Ziva> v;
        for (int i = 0; i < PQntuples(r.r); ++i)
            v.push_back(Ziva{cislo(r, i, 0),
                             {},
                             cislo(r, i, 1),
                             cislo(r, i, 2),
                             cislo(r, i, 3),
                             cislo(r, i, 4),
                             {},
                             0});
        return v;
    }
    // Shares `hraju` with the list in `zive`, so both agree on which games are being played.
    int64_t pocet_zivych(const std::string &tabulka, int64_t teraz) const override {
        Spojenie s(b);
        return cislo(
            s.prikaz(("SELECT count(*)" + hraju).c_str(), {tabulka, std::to_string(teraz)}), 0, 0);
    }
    // Wider than `hraju`: it covers all tables, and also games that have no read yet.
    int64_t zive_z_adresy(const std::string &adresa, int64_t teraz) const override {
        Spojenie s(b);
        return cislo(s.prikaz("SELECT count(*) FROM zive z JOIN listky l ON l.id = z.listok"
                              " WHERE z.adresa = $1 AND l.plati_do > $2 AND NOT l.pouzity"
                              " AND NOT EXISTS (SELECT 1 FROM vysledky WHERE listok = z.listok)",
                              {adresa, std::to_string(teraz)}),
                     0, 0);
    }
    void ohlas(const std::string &sprava) const override {
        Spojenie s(b);
        // The function is used because the NOTIFY command takes no bound parameters. By default
        // PostgreSQL refuses a payload of 8000 bytes or more, which would come out as `Vypadok`.
        s.prikaz("SELECT pg_notify('zive', $1)", {sprava});
    }
    // A connection of its own, listening; made again (a second apart) when
    // the database broke it.
    void pocuvaj(const std::function<void(const std::string &)> &na_spravu,
                 const std::atomic<bool> &dost) const override {
        // Blocks its thread until `dost` is set. The connection is made outside the pool, so
        // listening does not take one of the 32 places.
        while (!dost) {
            const char *const kluce[] = {"connect_timeout", "dbname", nullptr};
            const char *const hodnoty[] = {"5", b->spojenie.c_str(), nullptr};
            PGconn *c = PQconnectdbParams(kluce, hodnoty, 1);
            if (c && PQstatus(c) == CONNECTION_OK) {
                // Listening starts before the message to look again is passed on. The other way
                // round, a change made between the two would be neither looked up nor heard.
                PQclear(PQexec(c, "LISTEN zive"));
                // What came while it was not listening is looked for.
                na_spravu(std::string(1, sprava_znova));
            }
            while (!dost && c && PQstatus(c) == CONNECTION_OK) {
                pollfd f{PQsocket(c), POLLIN, 0};
                // The wait is cut to half a second so that `dost` is noticed on a quiet
                // connection. Input that can't be read means the connection is lost, and the outer
                // loop makes a new one.
                if (poll(&f, 1, 500) > 0 && !PQconsumeInput(c)) break;
                // One read can bring several notifications, so all are taken before waiting again;
                // one left in libpq's queue would not wake `poll`.
                while (PGnotify *n = PQnotifies(c)) {
                    na_spravu(n->extra);
                    PQfreemem(n);
                }
            }
            if (c) PQfinish(c);
            // Ten waits of 0.1 s make up the second, so a stop is noticed within about a tenth of
            // it.
            for (int i = 0; i < 10 && !dost; ++i) usleep(100000);
        }
    }
    // Returns nothing: an unreachable database shows itself as the `Vypadok` thrown.
    void zije() const override {
        Spojenie s(b);
        s.prikaz("SELECT 1");
    }
};

} // namespace

std::shared_ptr<Databaza> postgres(const std::string &spojenie) {
    auto b = std::make_shared<Bazen>();
    // Has to be set before the first `Spojenie`, which reads it to connect.
    b->spojenie = spojenie;
    {
        // The schema is brought up to date before anyone gets the object, and a failure is thrown
        // to the caller in its place. The block ends first, so this connection is back in the
        // pool, ready for the first request.
        Spojenie s(b);
        migruj(s);
    }
    return std::make_shared<Postgres>(b);
}
