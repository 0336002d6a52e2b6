// SPDX-License-Identifier: MIT
// The world's table, as the game plays for it: a ticket and its seed from
// the score server before the journey, the world top ten at its end, the
// recording handed over to be replayed and ranked, and the world table
// shown on the game's own table screen. The requests go through a port, one
// adapter a platform (cpp-httplib on POSIX, fetch on the page).
#pragma once

#include <functional>
#include <string>

#include "cli/beh.h"

struct Poziadavka {
    std::string metoda, cesta; // "GET", "/desat.txt" (below the server's address)
    std::string typ;           // the body's Content-Type, or empty
    std::string listok;        // sent as the bearer token, or empty
    std::string telo;
};

struct Odpoved {
    int kod = 0;       // the HTTP status; 0: no answer, `chyba` says why
    std::string telo;  // the body
    std::string chyba; // for 0: "Connection refused", "timed out"
};

using Siet = std::function<Odpoved(const Poziadavka &)>;

// The world at the server `siet` reaches. Whatever fails (the server
// can't be reached, times out, or refuses the result) is kept for
// `Svet::chyba`, said at once on `oznam` when there is one, and `zaloha`
// stands in from then on: it loads the table the game shows, and saves
// the result when the world could not take it.
Svet svet(Siet siet, Sklad zaloha, std::function<void(const std::string &)> oznam = {});
