// SPDX-License-Identifier: MIT
// A compact reader of the JSON the world's server answers with: objects,
// arrays, strings, numbers and literals, bounded in depth, and nothing
// more than the client needs to look members up. The page carries it too,
// so it is small.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Hodnota {
    enum class Druh { zla, nic, pravda, nepravda, cislo, text, pole, objekt } druh = Druh::zla;
    std::optional<int64_t> cele; // a number written as a whole one that fits
    std::string text;
    std::vector<Hodnota> prvky;                           // an array's
    std::vector<std::pair<std::string, Hodnota>> polozky; // an object's, in order
    // The member `k` of an object, or none (the last of several so named).
    const Hodnota *operator[](std::string_view k) const;
};

// The whole of `t` as one value; `Druh::zla` when it is not JSON, nests
// deeper than 64, or has anything but blanks after it.
Hodnota citaj_json(std::string_view t);

// The members of an answer as the client reads them: an integer, a string,
// a literal true or false, an array; none when absent or of another kind.
std::optional<int64_t> cislo(const Hodnota &j, std::string_view k);
std::optional<bool> pravda(const Hodnota &j, std::string_view k);
std::optional<std::string> retazec(const Hodnota &j, std::string_view k);
const std::vector<Hodnota> *pole(const Hodnota &j, std::string_view k);
