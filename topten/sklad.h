// SPDX-License-Identifier: MIT
// The top-ten table's store, as the game sees it: one table of 150 bytes,
// loaded whole and updated whole, wherever it is kept. Each platform has its
// own (a file, the browser's storage, memory, a server).
//
// How to add a store: write a function that returns a `Sklad` with its three
// functions filled, each keeping the promises below (a failure is a reason
// for the person running the program, never an exception); give its own
// state to the functions' captures; wire it into the entry point of its
// platform; play `tests/topten/sklad_test.cpp`'s contract on it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "topten/zaznam.h"

struct Nacitanie {
    bool ok = false;               // false: neither readable nor creatable, `chyba` says why
    bool novy = false;             // missing, to be created with the first save
    bool chyba_zatvorenia = false; // read, but its close failed (`chyba`)
    bool bez_zamku = false;        // read, but without the store's lock (`chyba`)
    Tabulka t;
    std::string chyba; // for standard error: "./desat.txt: Permission denied"
};

using Zmena = std::function<bool(Tabulka &)>; // true when it changed the table

// A result's rank among all a store ranks, and how many they are (0: within
// the ten, not told); and whether it is ranked without its name, which
// another player holds.
struct Miesto {
    long long poradie = 0, spolu = 0;
    bool bez_mena = false;
};

struct Sklad {
    // Before a game: why it would be played for nothing (a table that
    // could never be saved where it should be), or an empty string.
    std::function<std::string()> over;
    // The table as it is now, or the default one for a missing table that
    // may be created. `len_citat`: only to show it; never created or locked
    // for writing.
    std::function<Nacitanie(bool len_citat)> nacitaj;
    // In the store's own exclusive step: the table afresh into `t`, changed
    // by `zmen`, and saved when `zmen` says it changed or the table is new.
    // Returns the reason of a failure, or an empty string once the new table
    // is durable; on a failure the stored table keeps its old bytes and `t`
    // still shows the change.
    std::function<std::string(Tabulka &t, const Zmena &zmen)> uprav;
    // A store that ranks every finished journey, not only the ten best (the
    // world's): `uprav` is called whether or not the result enters the ten,
    // and this tells the result's rank beyond the ten once it is saved (none
    // while it is among them, or unknown), for the table's screen to show.
    std::function<std::optional<Miesto>()> miesto;
};
