// SPDX-License-Identifier: MIT
// A copy installed setgid to share a system-wide table: the table is
// opened with the group's rights, and the group is then dropped for good,
// before the player types anything.
#pragma once

#include <string>

#include "cli/volby.h"
#include "posix/tabulka.h"

// Fills standard input, output and error where they are closed with a
// descriptor that fails every use as a closed one does, so that no file
// the program opens later, the system table least of all, takes their
// number and receives the game's output.
void standardne();

// Opens the system table into `s` when the binary runs setgid, the table
// is the default one and its path is absolute; drops the group in every
// case. Returns why it could not, or an empty string.
std::string prava(const Volby &v, Subor &s);
