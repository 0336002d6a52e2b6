// SPDX-License-Identifier: MIT
#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/databaza.h"

namespace {

// A few connections, each used by one request at a time; a connection that
// broke (the database restarted) is made again at its next use.
struct Bazen {
    std::string spojenie;
    std::mutex m;
    std::condition_variable volne;
    std::vector<PGconn *> ciste;
    size_t otvorene = 0, najviac = 8;
    ~Bazen() {
        for (PGconn *c : ciste) PQfinish(c);
    }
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
    PGresult *r;
    ~Vysledky() { PQclear(r); }
};

// One connection for one piece of work, given back when it is done.
struct Spojenie {
    std::shared_ptr<Bazen> b;
    PGconn *c;
    explicit Spojenie(std::shared_ptr<Bazen> bazen) : b(std::move(bazen)), c(b->vezmi()) {
        if (c && PQstatus(c) != CONNECTION_OK) PQreset(c);
        if (!c) c = PQconnectdb(b->spojenie.c_str());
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
        if (PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) != PQTRANS_IDLE) {
            PQfinish(c); // broken, or left inside a transaction: not to be reused
            b->vrat(nullptr);
        } else {
            b->vrat(c);
        }
    }
    Spojenie(const Spojenie &) = delete;
    Spojenie &operator=(const Spojenie &) = delete;

    // A statement with its parameters bound as text, never spliced in.
    Vysledky prikaz(const char *sql, const std::vector<std::string> &p = {},
                    const std::vector<int> &binarne = {}) {
        std::vector<const char *> h;
        std::vector<int> d, f;
        for (size_t i = 0; i < p.size(); ++i) {
            h.push_back(p[i].data());
            d.push_back(static_cast<int>(p[i].size()));
            f.push_back(i < binarne.size() ? binarne[i] : 0);
        }
        Vysledky r{PQexecParams(c, sql, static_cast<int>(p.size()), nullptr, h.data(), d.data(),
                                f.data(), 0)};
        const ExecStatusType s = PQresultStatus(r.r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            std::string e = PQerrorMessage(c);
            while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
            throw Vypadok(e);
        }
        return r;
    }
};

int64_t cislo(const Vysledky &r, int riadok, int stlpec) {
    return std::stoll(PQgetvalue(r.r, riadok, stlpec));
}

// A bytea column in text form (\x hex) as its bytes.
std::string bajty(const Vysledky &r, int riadok, int stlpec) {
    size_t n = 0;
    unsigned char *b = PQunescapeBytea(
        reinterpret_cast<const unsigned char *>(PQgetvalue(r.r, riadok, stlpec)), &n);
    if (!b) throw Vypadok("out of memory");
    std::string s(reinterpret_cast<char *>(b), n);
    PQfreemem(b);
    return s;
}

const char STLPCE[] = "id, meno, dni, penazi, cas, nahravka";

Vysledok riadok(const Vysledky &r, int i) {
    Vysledok v;
    v.id = cislo(r, i, 0);
    v.meno = bajty(r, i, 1);
    v.dni = cislo(r, i, 2);
    v.penazi = cislo(r, i, 3);
    v.cas = cislo(r, i, 4);
    v.nahravka = PQgetvalue(r.r, i, 5);
    return v;
}

// The schema, from nothing or from an older version, by one server at a
// time however many start at once.
void migruj(Spojenie &s) {
    s.prikaz("BEGIN");
    try {
        s.prikaz("SELECT pg_advisory_xact_lock(7361626)");
        s.prikaz("CREATE TABLE IF NOT EXISTS schema (verzia INTEGER NOT NULL)");
        Vysledky r = s.prikaz("SELECT coalesce(max(verzia), 0) FROM schema");
        const int64_t verzia = cislo(r, 0, 0);
        if (verzia > verzia_schemy)
            throw Vypadok("the database's schema is version " + std::to_string(verzia) +
                          ", newer than this program's " + std::to_string(verzia_schemy));
        if (verzia < 1) {
            s.prikaz("CREATE TABLE listky (id TEXT PRIMARY KEY, seed BIGINT NOT NULL,"
                     " plati_do BIGINT NOT NULL, pouzity BOOLEAN NOT NULL DEFAULT false)");
            s.prikaz("CREATE TABLE vysledky (id BIGSERIAL PRIMARY KEY,"
                     " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), meno BYTEA NOT NULL,"
                     " dni BIGINT NOT NULL, penazi BIGINT NOT NULL, cas BIGINT NOT NULL,"
                     " nahravka TEXT NOT NULL)");
            s.prikaz("CREATE INDEX vysledky_poradie ON vysledky (dni, penazi DESC, id)");
            s.prikaz("INSERT INTO schema (verzia) VALUES (1)");
        }
        s.prikaz("COMMIT");
    } catch (...) {
        PQclear(PQexec(s.c, "ROLLBACK"));
        throw;
    }
}

} // namespace

Databaza postgres(const std::string &spojenie) {
    auto b = std::make_shared<Bazen>();
    b->spojenie = spojenie;
    {
        Spojenie s(b);
        migruj(s);
    }
    Databaza d;
    d.novy_listok = [b](const Listok &l) {
        Spojenie s(b);
        s.prikaz("INSERT INTO listky (id, seed, plati_do) VALUES ($1, $2, $3)",
                 {l.id, std::to_string(l.seed), std::to_string(l.plati_do)});
    };
    d.listok = [b](const std::string &id) -> std::optional<Listok> {
        Spojenie s(b);
        Vysledky r = s.prikaz("SELECT id, seed, plati_do, pouzity FROM listky WHERE id = $1", {id});
        if (PQntuples(r.r) == 0) return std::nullopt;
        return Listok{PQgetvalue(r.r, 0, 0), static_cast<uint32_t>(cislo(r, 0, 1)), cislo(r, 0, 2),
                      PQgetvalue(r.r, 0, 3)[0] == 't'};
    };
    d.uloz = [b](const std::string &listok, const Vysledok &v) -> std::optional<int64_t> {
        Spojenie s(b);
        s.prikaz("BEGIN");
        try {
            Vysledky u = s.prikaz("UPDATE listky SET pouzity = true WHERE id = $1 AND NOT pouzity",
                                  {listok});
            if (std::string(PQcmdTuples(u.r)) != "1") {
                s.prikaz("ROLLBACK");
                return std::nullopt;
            }
            Vysledky r = s.prikaz("INSERT INTO vysledky (listok, meno, dni, penazi, cas, nahravka)"
                                  " VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
                                  {listok, v.meno, std::to_string(v.dni), std::to_string(v.penazi),
                                   std::to_string(v.cas), v.nahravka},
                                  {0, 1});
            const int64_t id = cislo(r, 0, 0);
            s.prikaz("COMMIT"); // acknowledged only once this returns
            return id;
        } catch (...) {
            PQclear(PQexec(s.c, "ROLLBACK"));
            throw;
        }
    };
    d.poradie = [b](int64_t od, int64_t kolko) {
        Spojenie s(b);
        Vysledky r = s.prikaz((std::string("SELECT ") + STLPCE +
                               " FROM vysledky ORDER BY dni, penazi DESC, id LIMIT $1 OFFSET $2")
                                  .c_str(),
                              {std::to_string(kolko), std::to_string(od)});
        std::vector<Vysledok> v;
        for (int i = 0; i < PQntuples(r.r); ++i) v.push_back(riadok(r, i));
        return v;
    };
    d.pocet = [b] {
        Spojenie s(b);
        return cislo(s.prikaz("SELECT count(*) FROM vysledky"), 0, 0);
    };
    d.vysledok = [b](int64_t id) -> std::optional<Vysledok> {
        Spojenie s(b);
        Vysledky r =
            s.prikaz((std::string("SELECT ") + STLPCE + " FROM vysledky WHERE id = $1").c_str(),
                     {std::to_string(id)});
        if (PQntuples(r.r) == 0) return std::nullopt;
        return riadok(r, 0);
    };
    d.miesto = [b](const Vysledok &v) {
        Spojenie s(b);
        return cislo(
            s.prikaz("SELECT count(*) + 1 FROM vysledky WHERE dni < $1 OR (dni = $1 AND"
                     " (penazi > $2 OR (penazi = $2 AND id < $3)))",
                     {std::to_string(v.dni), std::to_string(v.penazi), std::to_string(v.id)}),
            0, 0);
    };
    d.zije = [b] {
        Spojenie s(b);
        s.prikaz("SELECT 1");
    };
    return d;
}
