// SPDX-License-Identifier: MIT
// A POSIX process wired for the game: its standard streams, clock, signals
// and the table's file.
#pragma once

#include <string>

#include "cli/beh.h"
#include "game/hra.h"
#include "posix/tabulka.h"

// Text for the person running the program, on standard error.
void hlas(const std::string &text);

// The console on standard input and output, the system clock, the file
// store on `s` (saying on standard error when it waits), and a file-size
// limit that fails a write instead of killing the game.
void zapoj(Hra &h, Subor s);

// The steady clock, sleep, and recordings as files: one read whole (a
// regular file of at most `najviac_nahravky` bytes), one written a line at
// a time. Answers are echoed when standard output is a terminal. The
// world's client is the shared object at `klient` (an absolute path fixed
// when the game was built; empty: this build has none).
std::unique_ptr<Sluzby> sluzby(const std::string &klient);
