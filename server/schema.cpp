// SPDX-License-Identifier: MIT
#include "server/schema.h"

#include "server/databaza.h"

std::string miesto_sql(const std::string &tabulka, const std::string &dni,
                       const std::string &penazi, const std::string &id) {
    const std::string v =
        " FROM vysledky WHERE tabulka = " + tabulka + " AND skryty = 0 AND dni = " + dni;
    return "(coalesce((SELECT sum(pocet) FROM pocty WHERE tabulka = " + tabulka + " AND dni < " +
           dni + "), 0) + (SELECT count(*)" + v + " AND penazi > " + penazi +
           ") + (SELECT count(*)" + v + " AND penazi = " + penazi + " AND id < " + id + ") + 1)";
}

namespace {

// A statement the same in both.
Krok oba(const std::string &s) {
    return {s, s, false};
}

} // namespace

const std::vector<Migracia> &migracie() {
    static const std::vector<Migracia> m = {
        {1,
         {{"CREATE TABLE listky (id TEXT PRIMARY KEY, seed INTEGER NOT NULL,"
           " plati_do INTEGER NOT NULL, pouzity INTEGER NOT NULL DEFAULT 0)",
           "CREATE TABLE listky (id TEXT PRIMARY KEY, seed BIGINT NOT NULL,"
           " plati_do BIGINT NOT NULL, pouzity BOOLEAN NOT NULL DEFAULT false)"},
          {"CREATE TABLE vysledky (id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), meno BLOB NOT NULL,"
           " dni INTEGER NOT NULL, penazi INTEGER NOT NULL, cas INTEGER NOT NULL,"
           " nahravka TEXT NOT NULL)",
           "CREATE TABLE vysledky (id BIGSERIAL PRIMARY KEY,"
           " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), meno BYTEA NOT NULL,"
           " dni BIGINT NOT NULL, penazi BIGINT NOT NULL, cas BIGINT NOT NULL,"
           " nahravka TEXT NOT NULL)"},
          oba(std::string("CREATE INDEX vysledky_poradie ON vysledky (") + poradie_sql + ")")}},
        // Results counted by days, so that a rank is a sum of a few rows and
        // a range of one day's results, never a count of them all. From here
        // on a ticket is used when a result holds it, and listky.pouzity is no
        // longer written. PostgreSQL keeps each day's count in 16 rows, so
        // that submissions of one day don't all queue on one row's lock while
        // they commit; and compresses recordings with lz4, far cheaper than
        // its default, where it was built with it.
        {2,
         {{"CREATE TABLE pocty (dni INTEGER PRIMARY KEY, pocet INTEGER NOT NULL)",
           "CREATE TABLE pocty (dni BIGINT NOT NULL, kus INTEGER NOT NULL,"
           " pocet BIGINT NOT NULL, PRIMARY KEY (dni, kus))"},
          {"INSERT INTO pocty SELECT dni, count(*) FROM vysledky GROUP BY dni",
           "INSERT INTO pocty SELECT dni, 0, count(*) FROM vysledky GROUP BY dni"},
          {"", "ALTER TABLE vysledky ALTER COLUMN nahravka SET COMPRESSION lz4", true},
          // Tickets that expired unused are removed by their expiry.
          oba("CREATE INDEX listky_plati_do ON listky (plati_do)")}},
        // Games in progress, their recordings appended to as they are played.
        {3,
         {{"CREATE TABLE zive (id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), zaciatok INTEGER NOT NULL,"
           " posledne INTEGER NOT NULL, den INTEGER NOT NULL, ostava INTEGER NOT NULL,"
           " dlzka INTEGER NOT NULL, riadky TEXT NOT NULL)",
           "CREATE TABLE zive (id BIGSERIAL PRIMARY KEY,"
           " listok TEXT NOT NULL UNIQUE REFERENCES listky (id), zaciatok BIGINT NOT NULL,"
           " posledne BIGINT NOT NULL, den BIGINT NOT NULL, ostava BIGINT NOT NULL,"
           " dlzka BIGINT NOT NULL, riadky TEXT NOT NULL)"},
          oba("CREATE INDEX zive_posledne ON zive (posledne)")}},
        // Who sent each live game (the address as its limits count it), so
        // that one address holds a bounded number of them, and how many
        // reads it has had, so that the lobby lists only games being played
        // (those from before had reads). Its lines are its batches, each a
        // row of its own from its byte to the next: a batch is appended,
        // never the game so far written again, and a watcher reads the
        // batches it lacks alone.
        {4,
         {oba("ALTER TABLE zive ADD COLUMN adresa TEXT NOT NULL DEFAULT ''"),
          oba("ALTER TABLE zive ADD COLUMN citani INTEGER NOT NULL DEFAULT 1"),
          oba("CREATE INDEX zive_adresa ON zive (adresa)"),
          {"CREATE TABLE zive_davky (hra INTEGER NOT NULL REFERENCES zive (id),"
           " od INTEGER NOT NULL, po INTEGER NOT NULL, riadky TEXT NOT NULL,"
           " PRIMARY KEY (hra, od))",
           "CREATE TABLE zive_davky (hra BIGINT NOT NULL REFERENCES zive (id),"
           " od BIGINT NOT NULL, po BIGINT NOT NULL, riadky TEXT NOT NULL,"
           " PRIMARY KEY (hra, od))"},
          oba("INSERT INTO zive_davky (hra, od, po, riadky)"
              " SELECT id, 0, dlzka, riadky FROM zive WHERE riadky <> ''"),
          oba("ALTER TABLE zive DROP COLUMN riadky")}},
        // Every ranking keyed by its table, bound first in each query: the
        // world top ten ("svet") is one, and every row before it was of it.
        // Tickets, results, the days' counts and live games each say
        // theirs; the ranking's index and the days' counts lead with it.
        {5,
         {oba("ALTER TABLE listky ADD COLUMN tabulka TEXT NOT NULL DEFAULT 'svet'"),
          oba("ALTER TABLE vysledky ADD COLUMN tabulka TEXT NOT NULL DEFAULT 'svet'"),
          oba("ALTER TABLE zive ADD COLUMN tabulka TEXT NOT NULL DEFAULT 'svet'"),
          oba("DROP INDEX vysledky_poradie"),
          oba(std::string("CREATE INDEX vysledky_poradie ON vysledky (tabulka, ") + poradie_sql +
              ")"),
          oba("CREATE INDEX zive_tabulka ON zive (tabulka, posledne)"),
          {"CREATE TABLE pocty_nove (tabulka TEXT NOT NULL, dni INTEGER NOT NULL,"
           " pocet INTEGER NOT NULL, PRIMARY KEY (tabulka, dni))",
           "ALTER TABLE pocty ADD COLUMN tabulka TEXT NOT NULL DEFAULT 'svet'"},
          {"INSERT INTO pocty_nove SELECT 'svet', dni, pocet FROM pocty",
           "ALTER TABLE pocty DROP CONSTRAINT pocty_pkey"},
          {"DROP TABLE pocty", "ALTER TABLE pocty ADD PRIMARY KEY (tabulka, dni, kus)"},
          {"ALTER TABLE pocty_nove RENAME TO pocty", ""}}},
        // Players: a ticket and its result keep the hash of their owner's
        // key (none: no owner) and a result its owner's public id; the
        // owners, when their last result was and whether they are banned;
        // the names they hold, folded. A result may be shown without its
        // name, or hidden from every list, rank and count (the days'
        // counts then leave it out, and the ranking's index leads with
        // whether it is shown). Every operator's action is a row of its own.
        {6,
         {oba("ALTER TABLE listky ADD COLUMN vlastnik TEXT NOT NULL DEFAULT ''"),
          oba("ALTER TABLE vysledky ADD COLUMN vlastnik TEXT NOT NULL DEFAULT ''"),
          oba("ALTER TABLE vysledky ADD COLUMN hrac TEXT NOT NULL DEFAULT ''"),
          oba("ALTER TABLE vysledky ADD COLUMN bez_mena INTEGER NOT NULL DEFAULT 0"),
          oba("ALTER TABLE vysledky ADD COLUMN skryty INTEGER NOT NULL DEFAULT 0"),
          oba("DROP INDEX vysledky_poradie"),
          oba(std::string("CREATE INDEX vysledky_poradie ON vysledky (tabulka, skryty, ") +
              poradie_sql + ")"),
          oba("CREATE INDEX vysledky_hraca ON vysledky (hrac, tabulka) WHERE hrac <> ''"),
          {"CREATE TABLE hraci (vlastnik TEXT PRIMARY KEY, hrac TEXT NOT NULL UNIQUE,"
           " naposledy INTEGER NOT NULL, zakaz TEXT)",
           "CREATE TABLE hraci (vlastnik TEXT PRIMARY KEY, hrac TEXT NOT NULL UNIQUE,"
           " naposledy BIGINT NOT NULL, zakaz TEXT)"},
          oba("CREATE TABLE mena (meno TEXT PRIMARY KEY, vlastnik TEXT NOT NULL)"),
          {"CREATE TABLE zasahy (id INTEGER PRIMARY KEY AUTOINCREMENT, cas INTEGER NOT NULL,"
           " kto TEXT NOT NULL, co TEXT NOT NULL, preco TEXT NOT NULL)",
           "CREATE TABLE zasahy (id BIGSERIAL PRIMARY KEY, cas BIGINT NOT NULL,"
           " kto TEXT NOT NULL, co TEXT NOT NULL, preco TEXT NOT NULL)"}}},
        // The day's journeys: a table's seed kept for good once drawn (a
        // day's, the same for every server), and one ticket an owner for
        // each table but the world's.
        {7,
         {{"CREATE TABLE semienka (tabulka TEXT PRIMARY KEY, seed INTEGER NOT NULL)",
           "CREATE TABLE semienka (tabulka TEXT PRIMARY KEY, seed BIGINT NOT NULL)"},
          oba("CREATE UNIQUE INDEX listky_pokus ON listky (tabulka, vlastnik)"
              " WHERE tabulka <> 'svet' AND vlastnik <> ''")}},
    };
    return m;
}

const std::string &prikaz(const Krok &k, Dialekt d) {
    return d == Dialekt::sqlite ? k.sqlite : k.postgres;
}

int verzia_schemy() {
    return migracie().back().verzia;
}
