// SPDX-License-Identifier: MIT
// The databases the in-process tests run on: memory, SQLite in a folder of
// the test's, and a fresh database on the PostgreSQL of VANDROLA_PG.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#ifdef VANDROLA_POSTGRES
#include <libpq-fe.h>
#endif

#include "server/databaza.h"
#include "tests/spolocne/hrac.h"

#ifdef VANDROLA_POSTGRES
// A database of its own on the PostgreSQL VANDROLA_PG names, made afresh.
inline std::optional<std::string> nova_pg() {
    const char *pg = std::getenv("VANDROLA_PG");
    if (!pg || !*pg) return std::nullopt;
    static int pocet = 0;
    const std::string zaklad = pg;
    const std::string meno = "podanie_" + std::to_string(getpid()) + "_" + std::to_string(++pocet);
    PGconn *c = PQconnectdb(pg);
    for (const std::string &q : {"DROP DATABASE IF EXISTS " + meno, "CREATE DATABASE " + meno})
        PQclear(PQexec(c, q.c_str()));
    PQfinish(c);
    const size_t i = zaklad.find("///") + 3, j = zaklad.find('?', i);
    return zaklad.substr(0, i) + meno + zaklad.substr(j);
}
#endif

struct Subory {
    Adresar dir;
    // In memory, on SQLite, and on PostgreSQL where the tests have one.
    std::vector<std::pair<std::string, std::shared_ptr<Databaza>>> databazy() {
        std::vector<std::pair<std::string, std::shared_ptr<Databaza>>> d = {
            {"memory", pamat()}, {"sqlite", sqlite(dir.cesta + "/s.db")}};
#ifdef VANDROLA_POSTGRES
        if (auto pg = nova_pg()) d.emplace_back("postgres", postgres(*pg));
#endif
        return d;
    }
};
