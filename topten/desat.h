// The table of the ten fastest travellers, kept in desat.txt.
#pragma once

#include <string>

#include "game/konzola.h"

// Where the table lives. Renaming is a seam for tests of a failing disk.
struct Subor {
    std::string adresar = ".";
    int (*premenuj)(const char *, const char *) = nullptr; // null: the system's rename
};

// Loads the table (creating a missing file), lets a result of `d` days and
// `p` money in under a typed name, saves it if it changed, and shows it.
// A table on disk is only ever replaced whole.
void koniec(Konzola &k, const Subor &subor, int d, long p);

// Reads a name as UTF-8 and returns its code page 852 bytes, at most 10.
std::string meno(Konzola &k);
