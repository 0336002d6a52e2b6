// SPDX-License-Identifier: MIT
// A player's key at a score server: which server's it is, and the one line
// a player copies by hand to take it to another machine or browser.
#pragma once

#include <string>

// The origin of a server's address (scheme, host and port, as the client
// connects to it): "http://example.org:80". A key belongs to one origin, so
// that no server is ever given another's. Empty for an address that names
// none.
std::string povod(const std::string &url);

// A key is 32 bytes, 64 lowercase hex digits.
inline constexpr size_t dlzka_kluca = 64;
bool je_kluc(const std::string &hex);

// The key as one line: nine groups of eight hex digits, the last a CRC-32
// of the key's bytes, so that a digit mistyped or a group left out is found.
std::string riadok_kluca(const std::string &hex);
// A line back to its key (case, spaces and dashes are forgiven); an empty
// string and why not in `preco`.
std::string z_riadku_kluca(const std::string &riadok, std::string &preco);
