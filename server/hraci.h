// SPDX-License-Identifier: MIT
// Players as the server knows them: by a secret key their client keeps
// (never stored here, only its hash), a public id made from that hash, and
// the names they hold, compared in a folded form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A key as clients send it: 64 hex digits (32 random bytes).
bool je_kluc_hraca(const std::string &kluc);
// What the server keeps of a key: its SHA-256, 64 hex digits.
std::string odtlacok(const std::string &kluc);
// The public id of an owner (`odtlacok`): 16 hex digits of a hash of it,
// which tells nothing of the key.
std::string hrac(const std::string &vlastnik);
bool id_hraca(const std::string &h);

// A name (code page 852, as the game keeps it) folded for comparing: case
// and diacritics let go, so that "Jano", "JANO" and "Jáno" are one.
std::string zlozene(const std::string &meno);

// How long a name stays its owner's without a result from them.
inline constexpr int64_t rezervacia_sekund = 365 * 86400;

// What a name reserved by another key, or blanked by the operator, is shown as.
inline constexpr char bez_mena[] = "bez mena";
