// SPDX-License-Identifier: MIT
// The command line: what the player asked the program to do.
#pragma once

#include <optional>
#include <string>

struct Volby {
    enum class Co { hraj, pomoc, verzia, skore, zle } co = Co::hraj;
    std::string subor;             // --file; empty: the default table
    std::optional<long long> seed; // --seed, in place of the clock
    std::string chyba;             // what was wrong, for Co::zle
};

// Parses with getopt_long, from its first argument on, every call afresh.
Volby volby(int argc, char *const argv[]);

// The texts of --help and --version.
std::string pomoc(const std::string &tabulka); // with the default table's path
std::string verzia();
