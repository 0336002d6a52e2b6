// SPDX-License-Identifier: MIT
// One whole game on arbitrary input, for the fuzzer and its corpus.
#pragma once

#include <string>
#include <string_view>

// Plays a game seeded with a fixed clock on `vstup`, with the top-ten file
// in `adresar` prepared afresh. Aborts when the table left on disk is not a
// valid 150-byte table. `trvanlivo` false skips the flushes to disk, for a
// fuzzer whose folder is in memory anyway.
void skus(std::string_view vstup, const std::string &adresar, bool trvanlivo = true);
