// SPDX-License-Identifier: MIT
// The SQL the databases share, written once: the game's order and a
// result's rank, the columns a list reads, and the schema as one list of
// numbered migrations, each dialect's words only where they differ.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/databaza.h"

enum class Dialekt { sqlite, postgres };

// A list reads no recording: they are large, and its rows don't show them.
// Hidden results are read by neither.
inline constexpr char stlpce_zoznamu[] =
    "id, meno, dni, penazi, cas, tabulka, vlastnik, hrac, bez_mena";
inline constexpr char stlpce_vysledku[] =
    "id, meno, dni, penazi, cas, tabulka, vlastnik, hrac, bez_mena, nahravka";

// The game's rule (fewer days, then more money, then the earlier, as `lepsi`
// has it) as an ORDER BY, and as the ranking's index.
inline constexpr char poradie_sql[] = "dni, penazi DESC, id";

// A result's rank in its table, 1 the best, as an SQL expression of its
// table, day, money and id: the table's days' counts before it, then two
// ranges of its one day in the ranking's index.
std::string miesto_sql(const std::string &tabulka, const std::string &dni,
                       const std::string &penazi, const std::string &id);

// A name's holder (?1 the folded name) while they have had a result since
// ?2; the owner's last result kept (?1 the key's hash, ?2 the public id, ?3
// when); a name reserved (?1) for ?2 unless someone who has had a result
// since ?3 holds it.
inline constexpr char sql_drzitela[] =
    "SELECT m.vlastnik FROM mena m JOIN hraci h ON h.vlastnik = m.vlastnik"
    " WHERE m.meno = ?1 AND h.naposledy > ?2";
inline constexpr char sql_hraca[] =
    "INSERT INTO hraci (vlastnik, hrac, naposledy) VALUES (?1, ?2, ?3) ON CONFLICT (vlastnik)"
    " DO UPDATE SET naposledy = CASE WHEN excluded.naposledy > hraci.naposledy"
    " THEN excluded.naposledy ELSE hraci.naposledy END";
inline constexpr char sql_rezervacie[] =
    "INSERT INTO mena (meno, vlastnik) VALUES (?1, ?2) ON CONFLICT (meno) DO UPDATE"
    " SET vlastnik = excluded.vlastnik WHERE NOT EXISTS (SELECT 1 FROM hraci h"
    " WHERE h.vlastnik = mena.vlastnik AND h.naposledy > ?3)";

// A statement of PostgreSQL's from one written with SQLite's ?N.
std::string po_postgres(const std::string &sql);

// The operator's actions, written once over a port each database gives:
// one statement's rows, each column as text (none: NULL), its parameters
// bound as text, in a transaction the caller holds.
class Sql {
  public:
    virtual ~Sql() = default;
    virtual Dialekt dialekt() const = 0;
    virtual std::vector<std::vector<std::optional<std::string>>>
    dotaz(const std::string &sql, const std::vector<std::string> &p) = 0;
};
void zasiahni_v(Sql &s, const Zasah &z, const std::function<Prepis(const Overeny &)> &prepis);

// One step of a migration: its statement in each dialect (none: not in that
// one); an optional one may fail (a feature the server was built without).
struct Krok {
    std::string sqlite, postgres;
    bool volitelny = false;
};
struct Migracia {
    int verzia;
    std::vector<Krok> kroky;
};
// Every migration, oldest first; the last one's version is this program's.
const std::vector<Migracia> &migracie();
// A step's statement in `d`; empty when it has none there.
const std::string &prikaz(const Krok &k, Dialekt d);
