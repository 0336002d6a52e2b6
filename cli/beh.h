// SPDX-License-Identifier: MIT
// What the options ask for, played on a console and a table already wired.
#pragma once

#include "cli/volby.h"
#include "game/hra.h"

// The game, or the table alone for --scores, with the clock or --seed as
// the seed. Reports a failed table on standard error; returns the exit
// status.
int beh(Hra &h, const Volby &v);
