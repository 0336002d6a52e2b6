// SPDX-License-Identifier: MIT
// A copy installed setgid to share a system-wide table: the table is
// opened with the group's rights, and the group is then dropped for good,
// before the player types anything.
#pragma once

#include <string>

#include "cli/volby.h"
#include "topten/sklad.h"

// Opens the system table into `s` when the binary runs setgid, the table
// is the default one and its path is absolute; drops the group in every
// case. Returns why it could not, or an empty string.
std::string prava(const Volby &v, Subor &s);
