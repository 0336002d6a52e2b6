// SPDX-License-Identifier: MIT
// The table of the ten fastest travellers: ranking and display.
#pragma once

#include <optional>
#include <string>

#include "konzola/konzola.h"
#include "topten/sklad.h"
#include "topten/zaznam.h"

// Loads the table, lets a result of `d` days and `p` money in under a typed
// name, saves it if it changed, and shows it. The name is asked with no lock
// held; the result is then put into the table as it is in the store at that
// moment. A failure of the store is told the player as ever, and returned
// for the person running the program.
struct Koniec {
    std::string chyba;               // why the store failed; empty: it did not
    bool koniec_vstupu = false;      // the input ended at one of its waits
    std::optional<std::string> meno; // the name typed, when one was asked and ended
};
Koniec koniec(Konzola &k, const Sklad &sklad, long long d, long long p);

// The ranking rule: fewer days, then more money. An equal result never
// passes the one already ranked (the earlier one stays first).
inline bool lepsi(long long d, long long p, long long d2, long long p2) {
    return d < d2 || (d == d2 && p > p2);
}

// Puts the result in at its rank; false when it passes nobody. An equal
// result never passes the entry already there.
bool vloz(Tabulka &t, long long d, long long p, const std::string &m);

// The table as the end of the game shows it, on a cleared screen unless
// `zmazat` is false; and below it, the result's rank beyond the ten, if any.
void ukaz(Konzola &k, const Tabulka &t, bool zmazat = true);
void ukaz_miesto(Konzola &k, const std::optional<Miesto> &m);

// The table alone, without playing and without changing the store; on a
// cleared screen only on a terminal. Returns why it can't be read, or an
// empty string.
std::string skore(Konzola &k, const Sklad &sklad);

// Reads a name as UTF-8 and returns its code page 852 bytes, at most 10.
std::string meno(Konzola &k);
