// SPDX-License-Identifier: MIT
// Tables kept in memory: for a game that touches no file (a replay, a check
// of a recording, the fuzzer) and for tests.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "topten/sklad.h"

// The table's bytes as a file would hold them; none: no table yet.
using Bajty = std::shared_ptr<std::optional<std::string>>;

// A store on `bajty`, created and saved as a file would be.
Sklad pamatovy(Bajty bajty);

// A store that shows `s`'s table, read only, and never saves it: a save
// shows the change and succeeds.
Sklad bez_ukladania(Sklad s);

// A store that only shows the table of these bytes (as a file of them would
// read); a save fails with the reason `preco`, changing nothing.
Sklad len_na_citanie(std::string bajty, std::string preco);
