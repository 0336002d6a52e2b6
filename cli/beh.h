// SPDX-License-Identifier: MIT
// The one dispatch: what the options ask for, played on the console and the
// table an entry point wired.
#pragma once

#include <functional>
#include <string>

#include "cli/volby.h"
#include "game/hra.h"

// Where text for the person running the program goes (standard error).
using Hlas = std::function<void(const std::string &)>;

// Runs the mode the options ask for: the game, the table alone, the help,
// the version, or the message of bad usage. `h.subor.cesta` is the default
// table's path, replaced here by --file; the clock is the system's unless
// --seed. Returns the exit status: 0, 1 for a failure told on `hlas`
// (the table's file, a read error of the input, output lost by a mode
// that only prints), 2 for bad usage.
int beh(Hra &h, const Volby &v, const Hlas &hlas);
