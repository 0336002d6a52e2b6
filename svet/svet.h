// SPDX-License-Identifier: MIT
// The world's table, as the game plays for it: a ticket and its seed from
// the score server before the journey, the world top ten at its end, the
// recording handed over to be replayed and ranked, and the world table
// shown on the game's own table screen. The requests go through a port, one
// adapter a platform (cpp-httplib on POSIX, fetch on the page).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/beh.h"

struct Poziadavka {
    std::string metoda, cesta; // "GET", "/desat.txt" (below the server's address)
    std::string typ;           // the body's Content-Type, or empty
    std::string listok;        // sent as the bearer token, or empty
    std::string telo;
    int64_t uz_ms = 0; // waited by the earlier try of this request: the wait told counts on
};

struct Odozva {
    int kod = 0;       // the HTTP status; 0: no answer, `chyba` says why
    std::string telo;  // the body
    std::string chyba; // for 0: "Connection refused", "timed out"
    int64_t ms = 0;    // how long it was waited for
};

// A request, answered; while it waits, the adapter tells the platform how
// long it has waited (`uz_ms` and the time since it was sent), second by
// second, so that a slow server never leaves the player staring at a
// silent screen.
using Siet = std::function<Odozva(const Poziadavka &)>;

// Why the world could not be had.
struct Zlyhanie {
    int kod = 0;       // the last answer's status; 0: none; -1: not the answer asked for
    int pokusy = 1;    // how many times it was asked
    int64_t ms = 0;    // waited in all
    std::string preco; // for the person running the program
};

// A stream's body from the server: each call waits for its next part and
// returns true, or false at its end or when it failed (`chyba` then says
// why; one that could not be opened fails a second after it was asked for
// at the soonest, so that a follower trying again keeps a pace). One is
// opened for a path below the server's address.
using Kusy = std::function<bool(std::string &kus, std::string &chyba)>;
// How many times in a row a followed game's stream is opened again before
// it is given up: a minute at least, as long as a kept-alive stream waits
// for a silent server.
inline constexpr int pokusov_sledovania = 60;
using Prudy = std::function<Kusy(const std::string &cesta)>;

// The world at the server `siet` reaches. Whatever fails (the server
// can't be reached, times out, or refuses the result) is kept for
// `Svet::chyba`, told at once on `hlas` when there is one, and `zaloha`
// stands in from then on: it loads the table the game shows, and saves
// the result when the world could not take it. A finished journey with a
// ticket is kept by `odklad` until the world has taken it or refused it
// for good, so that neither a failure nor a kill during the submission
// loses it. With `zive`, a second client of the same server, the journey's
// lines go to the server as it is played, for anyone to watch
// (`Svet::posli_zive`); with `prudy`, games being played are followed
// (`Svet::sleduj`). `kluc` gives the player's key for this server when a
// game is asked for (64 hex digits; empty, or none: the game has no owner).
std::unique_ptr<Svet> svet(Siet siet, Sklad zaloha, std::function<void(const Zlyhanie &)> hlas = {},
                           Odklad odklad = {}, Siet zive = {}, Prudy prudy = {},
                           std::function<std::string()> kluc = {});

// The line of a kept game that holds its ticket, after its recording.
std::string riadok_listka(const std::string &listok);
