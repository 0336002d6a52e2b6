// SPDX-License-Identifier: MIT
// The day's journey: one seed a UTC day by the server's own clock, a table
// of its own for it, and the days as the API names them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A UTC day as a number, 0 for 1970-01-01, from Unix seconds.
int64_t den(int64_t unix);
// Its date, "YYYY-MM-DD"; and a date back to its day, none for anything but
// a real date written so (years 1970 to 9999).
std::string datum(int64_t den);
std::optional<int64_t> z_datumu(const std::string &d);
// The table a day's journeys are ranked in: "den YYYY-MM-DD", apart from
// the world's, so that none of them ever enters the world top ten.
inline constexpr char predpona_dna[] = "den ";
std::string tabulka_dna(int64_t den);
// The day of such a table; none for any other table.
std::optional<int64_t> den_tabulky(const std::string &tabulka);
// A day's ticket counts until its day's end and an hour more.
inline constexpr int64_t hodina_navyse = 3600;
