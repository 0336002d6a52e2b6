// SPDX-License-Identifier: MIT
// World games not yet taken, kept in the player's own state folder.
#pragma once

#include <string>

#include "cli/beh.h"

// The folder: $XDG_STATE_HOME/vandrola, or ~/.local/state/vandrola; made
// when missing, readable by its owner alone. Each game in a file of its
// own there (0600, never over another), written whole and synced before
// it is sent, so that a kill during the submission loses nothing.
std::string priecinok_odkladu(const std::string &domov, const std::string &stav);
Odklad odklad();
