// SPDX-License-Identifier: MIT
// The page wired for the game: the browser's clock, the recordings the page
// loads and keeps, the world's table of the server that serves it.
#pragma once

#include "cli/beh.h"

// The page's clock and sleep (at its replay's speed), the recording it
// loaded or records, the answers echoed on its terminal, and the world at
// its own address, the browser's storage keeping what the world can't.
std::unique_ptr<Sluzby> stranka();
