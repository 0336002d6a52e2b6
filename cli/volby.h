// SPDX-License-Identifier: MIT
// The command line: what the player asked the program to do.
#pragma once

#include <optional>
#include <string>

#include "konzola/jazyk.h"

struct Volby {
    enum class Co {
        hraj,
        pomoc,
        verzia,
        skore,
        prehraj,
        odovzdaj,
        sleduj,
        kluc_von, // --export-key
        kluc_dnu, // --import-key
        zle
    } co = Co::hraj;
    std::string subor;             // --file; empty: the default table
    std::optional<long long> seed; // --seed, in place of the clock
    std::string nahraj;            // --record: the recording written while playing
    std::string prehraj;           // --replay: the recording played back (Co::prehraj)
    double rychlost = 1;           // --speed: the replay's pace; 0: at once
    std::string cast;              // --cast: the replay also as an asciicast
    std::string server;            // --server: the world table's server, without a final /
    std::string odovzdaj;          // --submit: a kept world game handed over (Co::odovzdaj)
    std::optional<long long> ziva; // --watch ID: the live game followed (Co::sleduj); none: listed
    bool tv = false;               // --watch tv: the most watched game, then the next, on and on
    std::string pokracuj;          // --resume: a recorded game played on, its file added to
    bool nahrad = false;           // --force: --import-key replaces a different key
    bool denna = false;            // --daily: with --server, the day's journey
    const Jazyk *jazyk = nullptr;  // --language: the game's; none given: Slovak
    std::string chyba;             // what was wrong, for Co::zle
    std::string program = "vandrola"; // as it was invoked, for commands it prints
};

// Parses with getopt_long, from its first argument on, every call afresh.
Volby volby(int argc, char *const argv[]);

// The texts of --help and --version.
std::string pomoc(const std::string &tabulka); // with the default table's path
std::string verzia();
