// SPDX-License-Identifier: MIT
// The one dispatch: what the options ask for, played on the console and the
// table store an entry point wired.
#pragma once

#include <functional>
#include <string>

#include "cli/volby.h"
#include "game/hra.h"

// Where text for the person running the program goes (standard error).
using Hlas = std::function<void(const std::string &)>;

// Runs the mode the options ask for: the game, the table alone, the help
// (naming `predvolena`, the default table), the version, or the message of
// bad usage. The entry point has wired `h`'s console, store and clock; a
// --seed replaces the clock. Returns the exit status: 0; 1 for a failure
// told on `hlas` (the table's store, a read error of the input, output
// lost by a mode that only prints); 2 for bad usage.
int beh(Hra &h, const Volby &v, const std::string &predvolena, const Hlas &hlas);
