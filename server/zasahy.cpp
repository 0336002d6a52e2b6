// SPDX-License-Identifier: MIT
// The operator's hand on the world: a result hidden or shown again, a name
// blanked, a player banned or let back, each with its line in the audit.
#include <cstdlib>
#include <string>

#include "konzola/text.h"
#include "server/hraci.h"
#include "server/schema.h"

// Carries out one operator's action as SQL on the caller's connection, then records it in the
// table zasahy. The action's target is looked up first, so an unknown one throws Nezname before
// anything is written; no transaction is opened here. Queries are written with SQLite's ?1 and,
// for PostgreSQL, pass through this function, which turns each ? into $ and keeps the number, so
// their text can't hold a ? of any other meaning. Hiding and showing a result also move its day's
// count by one, and the two must stay in step.
std::string po_postgres(const std::string &sql) {
    std::string r = sql;
    for (size_t i = 0; (i = r.find('?', i)) != std::string::npos; ++i) r[i] = '$';
    return r;
}

namespace {

using Riadky = std::vector<std::vector<std::optional<std::string>>>;

// Two hex digits make one byte: "4a6f" gives "Jo". An odd digit at the end is ignored.
std::string z_hex(const std::string &h) {
    std::string b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b += static_cast<char>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16));
    return b;
}

struct Operator {
    Sql &s;
    const std::function<Prepis(const Overeny &)> &prepis;

    Riadky dotaz(const std::string &sql, const std::vector<std::string> &p) {
        return s.dotaz(s.dialekt() == Dialekt::postgres ? po_postgres(sql) : sql, p);
    }
    // SQLite's hex() writes capitals, so lower() brings both databases to the same digits.
    std::string hex_mena() const {
        return s.dialekt() == Dialekt::postgres ? "encode(meno, 'hex')" : "lower(hex(meno))";
    }

    // A result as stored, with how it is hidden (0: shown).
    struct Najdeny {
        Overeny v;
        int skryty = 0;
    };
    // `kde` goes into the query as it stands, so it must be fixed text with ?1 for `p`. The
    // columns are read by position below and none may be NULL; a change to the SELECT must move
    // the indices too.
    std::vector<Najdeny> najdi(const std::string &kde, const std::string &p) {
        std::vector<Najdeny> r;
        for (const auto &x : dotaz("SELECT id, " + hex_mena() +
                                       ", dni, penazi, cas, tabulka, vlastnik, hrac, bez_mena,"
                                       " skryty FROM vysledky WHERE " +
                                       kde + " ORDER BY id",
                                   {p})) {
            Najdeny n;
            n.v.id = std::stoll(*x[0]);
            n.v.meno = z_hex(*x[1]);
            n.v.dni = std::stoll(*x[2]);
            n.v.penazi = std::stoll(*x[3]);
            n.v.cas = std::stoll(*x[4]);
            n.v.tabulka = *x[5];
            n.v.vlastnik = *x[6];
            n.v.hrac = *x[7];
            n.v.bez_mena = *x[8] != "0";
            n.skryty = std::stoi(*x[9]);
            r.push_back(std::move(n));
        }
        return r;
    }
    Najdeny jeden(const Zasah &z) {
        const auto r = najdi("id = ?1", z.ciel);
        if (r.empty()) throw Nezname("no such result: " + z.ciel);
        return r[0];
    }
    // The results stored after `v` in its table that may show its name in
    // their tables, and its own with `vlastna`, passed through `prepis`.
    void prepis_po(const Overeny &v, bool vlastna) {
        const Prepis f = prepis(v);
        const std::string meno = v.bez_mena ? std::string(bez_mena) : v.meno;
        const std::string obsahuje = s.dialekt() == Dialekt::postgres ? "strpos(nahravka, ?3) > 0"
                                                                      : "instr(nahravka, ?3) > 0";
        for (const auto &x : dotaz("SELECT id, nahravka FROM vysledky WHERE tabulka = ?1 AND"
                                   " id > ?2 AND " +
                                       obsahuje,
                                   {v.tabulka, std::to_string(v.id), hex(meno)}))
            if (const auto n = f(*x[1], false))
                dotaz("UPDATE vysledky SET nahravka = ?1 WHERE id = ?2", {*n, *x[0]});
        if (!vlastna) return;
        const auto x = dotaz("SELECT nahravka FROM vysledky WHERE id = ?1", {std::to_string(v.id)});
        if (const auto n = f(*x.at(0)[0], true))
            dotaz("UPDATE vysledky SET nahravka = ?1 WHERE id = ?2", {*n, std::to_string(v.id)});
    }
    // Counted in its day's count, or no more.
    void pocitaj(const Overeny &v, int o) {
        // PostgreSQL keeps a day's count in pieces, chosen by id % 16: result 35 is in piece 3.
        // The same id finds the same piece, so hiding and showing again cancel out.
        if (s.dialekt() == Dialekt::postgres)
            dotaz(
                "UPDATE pocty SET pocet = pocet + ?3 WHERE tabulka = ?1 AND dni = ?2 AND kus = ?4",
                {v.tabulka, std::to_string(v.dni), std::to_string(o), std::to_string(v.id % 16)});
        else
            dotaz("UPDATE pocty SET pocet = pocet + ?3 WHERE tabulka = ?1 AND dni = ?2",
                  {v.tabulka, std::to_string(v.dni), std::to_string(o)});
    }
    // `ako` is 1 for the operator's own hiding, 2 for a ban's. A result already hidden is left
    // alone, so it isn't taken off the count twice and keeps its first mark.
    void skry(const Najdeny &n, int ako) {
        if (n.skryty) return;
        prepis_po(n.v, false);
        dotaz("UPDATE vysledky SET skryty = ?1 WHERE id = ?2",
              {std::to_string(ako), std::to_string(n.v.id)});
        pocitaj(n.v, -1);
    }
    // Only the mark and the count go back; recordings that `prepis_po` rewrote when it was hidden
    // stay as they are.
    void odkry(const Najdeny &n) {
        if (!n.skryty) return;
        dotaz("UPDATE vysledky SET skryty = 0 WHERE id = ?1", {std::to_string(n.v.id)});
        pocitaj(n.v, 1);
    }
    std::string vlastnik(const std::string &h) {
        const auto r = dotaz("SELECT vlastnik FROM hraci WHERE hrac = ?1", {h});
        if (r.empty()) throw Nezname("no such player: " + h);
        return *r[0][0];
    }
};

} // namespace

void zasiahni_v(Sql &s, const Zasah &z, const std::function<Prepis(const Overeny &)> &prepis) {
    Operator o{s, prepis};
    switch (z.co) {
    case Zasah::Co::skry: o.skry(o.jeden(z), 1); break;
    case Zasah::Co::odkry: o.odkry(o.jeden(z)); break;
    case Zasah::Co::premenuj: {
        // Read before the update, so `n` still has the name as shown until now, which `prepis_po`
        // searches for.
        const Operator::Najdeny n = o.jeden(z);
        o.prepis_po(n.v, true);
        o.dotaz("UPDATE vysledky SET bez_mena = 1 WHERE id = ?1", {z.ciel});
        // Its name is its key's no more.
        o.dotaz("DELETE FROM mena WHERE meno = ?1 AND vlastnik = ?2",
                {zlozene(n.v.meno), n.v.vlastnik});
        break;
    }
    case Zasah::Co::zakaz: {
        const std::string v = o.vlastnik(z.ciel);
        // Set by owner, so each row of `hraci` with this `vlastnik` is banned, with the reason as
        // the mark; NULL means no ban.
        o.dotaz("UPDATE hraci SET zakaz = ?1 WHERE vlastnik = ?2", {z.preco, v});
        for (const auto &n : o.najdi("vlastnik = ?1 AND skryty = 0", v)) o.skry(n, 2);
        break;
    }
    case Zasah::Co::odzakaz: {
        const std::string v = o.vlastnik(z.ciel);
        o.dotaz("UPDATE hraci SET zakaz = NULL WHERE vlastnik = ?1", {v});
        // What the ban hid, and nothing the operator hid apart.
        for (const auto &n : o.najdi("vlastnik = ?1 AND skryty = 2", v)) o.odkry(n);
        break;
    }
    }
    // Written last, also when the action found nothing to change, such as hiding a hidden result;
    // one that threw leaves no line.
    o.dotaz("INSERT INTO zasahy (cas, kto, co, preco) VALUES (?1, ?2, ?3, ?4)",
            {std::to_string(z.cas), z.kto, z.opis, z.preco});
}
