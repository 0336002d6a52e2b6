// SPDX-License-Identifier: MIT
// The SQL the databases share, written once: the game's order and a
// result's rank, the columns a list reads, and the schema as one list of
// numbered migrations, each dialect's words only where they differ.
#pragma once

#include <string>
#include <vector>

enum class Dialekt { sqlite, postgres };

// A list reads no recording: they are large, and its rows don't show them.
inline constexpr char stlpce_zoznamu[] = "id, meno, dni, penazi, cas, tabulka";
inline constexpr char stlpce_vysledku[] = "id, meno, dni, penazi, cas, tabulka, nahravka";

// The game's rule (fewer days, then more money, then the earlier, as `lepsi`
// has it) as an ORDER BY, and as the ranking's index.
inline constexpr char poradie_sql[] = "dni, penazi DESC, id";

// A result's rank in its table, 1 the best, as an SQL expression of its
// table, day, money and id: the table's days' counts before it, then two
// ranges of its one day in the ranking's index.
std::string miesto_sql(const std::string &tabulka, const std::string &dni,
                       const std::string &penazi, const std::string &id);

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
