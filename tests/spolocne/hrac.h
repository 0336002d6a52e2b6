// SPDX-License-Identifier: MIT
// An in-memory terminal for whole dialogues: bytes in, exact bytes out.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "game/hra.h"
#include "tests/spolocne/texty.h"
#include "topten/pamat.h"

// Hands the game one line per wait, as a terminal does. When the typed lines
// run out, `hrac` (if set) is asked for the next line with all output so
// far; an empty answer closes the input.
struct Terminal {
    Terminal(std::string typed = {}) : vstup(std::move(typed)) {}
    std::string vstup;
    size_t poz = 0;
    std::string von;
    std::function<std::string(const std::string &)> hrac;
    // A game that asks more often than this is caught in a loop.
    long long najviac = 100000;
    long long citani = 0;
};

void pripoj(Konzola &k, Terminal &t);

// Chance given draw by draw: {n, value} for each random(n), in order.
void dane(Hra &h, std::initializer_list<std::pair<int, int>> draws);

// Runs one phase on `vstup`; returns the output, with "<EOF>" where the
// input ran out.
std::string faza(Hra &h, const std::string &vstup, const std::function<void(Hra &)> &f);

// Plays a whole game seeded with `seed`.
std::string zahraj(Hra &h, const std::string &vstup, long long seed = 1);

// Input the game has received or been given but not yet read.
std::string nevycitane(const Hra &h, const Terminal &t);

// A fresh directory, removed with everything in it at the end of the test.
struct Adresar {
    std::string cesta;
    Adresar();
    ~Adresar();
    std::string subor() const { return cesta + "/desat.txt"; }
};

// A table in memory for a game, `h.sklad = t.sklad()`, first holding
// `data` (none: no table yet).
struct Pamat {
    Bajty bajty;
    explicit Pamat(std::optional<std::string> data = std::nullopt);
    Sklad sklad() const;
    std::string obsah() const; // "<none>" while there is no table
};

// The end of a journey on `sklad` alone: the top-ten table's screens for a
// result of `d` days and `p` money, with "<EOF>" where the input ran out,
// what input was left, and the failure returned for standard error.
struct Skoncene {
    std::string von, nevycitane, chyba;
};
Skoncene skonci(const Sklad &sklad, const std::string &vstup, long long d, long long p);

// A file's bytes, or "<none>" when it cannot be read.
std::string obsah(const std::string &cesta);
void zapis_subor(const std::string &cesta, const std::string &data);

// A sensible player reading the screen: keeps some cash, works on good
// wages, takes the fastest means running, rides without a ticket while the
// bank can pay a fine. Answers the prompt at the end of `von`.
std::string rozumny(const Hra &h, const std::string &von);

// The scripted player's seed: it takes 71 days.
constexpr long long SEED = 1009;

// The scripted player's whole game in memory, on a table that held `stara`:
// its input, output and table.
struct Zaznamenana {
    std::string vstup, von, tabulka;
    int64_t dni;
    long long zapisy, citania;
};
Zaznamenana zaznamenaj(const std::string &stara);

// The scripted player's whole game with the seed `seed`, recorded as
// --record writes it, with `meno` typed for the table: the recording, the
// input, and the verdict's days and money.
struct Nahrata {
    std::string nahravka, vstup;
    int64_t dni, penazi;
};
Nahrata nahraj_hru(uint32_t seed, const std::string &meno = "Automat",
                   const Jazyk &j = slovencina);

// A table with three entries of 50, 70 and 90 days above seven nobodies.
std::string stara_tabulka();
