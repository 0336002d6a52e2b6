// SPDX-License-Identifier: MIT
// The texts several tests expect, as the game shows them, and the table's
// records as its file holds them.
#pragma once

#include <string>
#include <vector>

#include "topten/zaznam.h"

// The screen separator: a form feed off a terminal.
inline const std::string FF = "\f";

// The intro as the game shows it.
extern const std::string UVOD;

inline const std::string HLAVICKA = "                      DESAŤ NAJLEPŠĺCH CESTOVATEĽOV\n\n";
inline const std::string VYZVA =
    "Dostal si sa medzi desiatich najrýchlejších.\nMôžeš tu zanechať svoje ctené meno: ";
inline const std::string NENAJDENY = "\nNemôžem nájsť ani vytvoriť súbor desat.txt...\n";
inline const std::string NEDA_SA = "\nNie že by som ťa nemal v láske, ale nedá sa zapisovať do "
                                   "súboru desat.txt...\nNehráš to z CD-čka?\n";
inline const std::string ZAVRIET = "Subor desat.txt sa nepodarilo zavriet.";

struct Riadok {
    std::string meno; // as shown, 10 columns
    int dni;
    long penazi;
};

// The table on screen: the given ranks first, nobody after them.
std::string tabulka(std::vector<Riadok> riadky);

// One record as the file holds it, and the default table's 150 bytes.
std::string zaznam(const std::string &meno, int dni, long penazi);
std::string predvoleny();
