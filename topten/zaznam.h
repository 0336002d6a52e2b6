// SPDX-License-Identifier: MIT
// The top-ten file: ten 15-byte records, best first, names in code page 852.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t dlzka_zaznamu = 15;
constexpr size_t pocet_zaznamov = 10;
constexpr size_t dlzka_suboru = dlzka_zaznamu * pocet_zaznamov;
constexpr int64_t najviac_penazi = 8388607; // 24-bit sign and magnitude

constexpr int64_t najviac_dni = 32767; // 16 bits, the high one clear

// In memory: three columns of eleven slots, the eleventh taking the entry
// pushed off the bottom. Names are code page 852 bytes, at most 10. Days
// and money are the true figures; the file holds what its fields can.
struct Tabulka {
    std::array<std::string, pocet_zaznamov + 1> meno;
    std::array<int64_t, pocet_zaznamov + 1> dni{};
    std::array<int64_t, pocet_zaznamov + 1> penazi{};
};

using Zaznam = std::array<uint8_t, dlzka_zaznamu>;

// Days are stored within 0..32767 and money within +-8388607; a record
// read with the days' high bit set counts as 32767 days.
Zaznam zakoduj(const Tabulka &t, size_t i);
void dekoduj(const uint8_t *z, Tabulka &t, size_t i);
// "nobody", 999 days, no money.
void nikto(Tabulka &t, size_t i);

// The table's file image; ranks not in `data` (a short file) are default records.
std::string obraz(const Tabulka &t);
Tabulka z_obrazu(std::string_view data);

// Names between the terminal's UTF-8 and the file's code page 852. What the
// code page cannot hold, and every control character, becomes '?'.
uint8_t do852(long znak);
std::string z852(std::string_view bajty);
