// SPDX-License-Identifier: MIT
// The server's command line, as cli/ is the game's: what the operator asked.
#pragma once

#include <string>

struct VolbyServera {
    enum class Co { sluz, zaloha, zasah, audit, pomoc, verzia, zle } co = Co::sluz;
    std::string hostitel = "127.0.0.1";
    long long port = 8080; // 0: any free one
    std::string db = "vandrola.db";
    std::string web;         // the page's folder; empty: none
    long long rychlost = 60; // games, and submissions, an address may ask a minute; 0: any
    long long hodiny = 24;   // how long a ticket counts
    long long podiel = 75;   // percent of the cores replays may keep busy
    long long spojeni = 16384, na_adresu = 64; // open connections in all, from one address; 0: any
    std::string zaloha;                        // the backup's file, for Co::zaloha
    // For Co::zasah: the action (its option's name), its target, and why.
    std::string zasah, ciel, dovod;
    std::string chyba; // what was wrong, for Co::zle
};

// Parses with getopt_long, from its first argument on, every call afresh.
VolbyServera volby_servera(int argc, char *const argv[]);

// The text of --help, and the connection string `db` as it may be shown
// (its password left out).
extern const char *const pomoc_servera; // its original, in English
std::string bez_hesla(std::string db);
