// SPDX-License-Identifier: MIT
// One whole game on arbitrary input, for the fuzzer and its corpus.
#pragma once

#include <string_view>

// Plays a game seeded with a fixed clock on `vstup`, with a table in
// memory prepared afresh. Aborts when the table left is not a valid
// 150-byte table.
void skus(std::string_view vstup);
