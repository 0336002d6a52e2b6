// SPDX-License-Identifier: MIT
// The console of the page: a terminal emulator in a browser tab, with the
// page's own line discipline in front of it.
#pragma once

#include "konzola/konzola.h"

// Reads the lines the page's terminal hands over, waiting for them without
// blocking the tab, and writes to the terminal. Screens are cleared with
// escape codes, as on any terminal that is not dumb.
void webova(Konzola &k);
