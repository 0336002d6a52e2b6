// SPDX-License-Identifier: MIT
// The console of a real process: two descriptors, as another program may
// have left them.
#pragma once

#include "konzola/konzola.h"

// Reads from `dnu` and writes to `von`, waiting on a descriptor left
// non-blocking. Screens are cleared with escape codes when `von` is a
// terminal whose TERM is not "dumb", with a form feed otherwise.
void systemova(Konzola &k, int dnu, int von);
