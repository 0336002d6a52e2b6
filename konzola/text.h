// SPDX-License-Identifier: MIT
// Text that every layer writes and reads the same way: bytes as hex, whole
// numbers bounded, and what counts as a control character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Bytes as lowercase hex, two digits a byte; and back, false for anything
// but such pairs.
std::string hex(std::string_view b);
bool z_hex(std::string_view s, std::string &von);

// A whole decimal number from lo to hi, written with digits alone (no sign,
// no space): none for anything else, an overflow included.
std::optional<long long> cele(std::string_view s, long long lo, long long hi);

// A control character: C0 (line ends and tabs too), DEL, or C1 (U+0080 to
// U+009F). Text from elsewhere shows none of them as it is.
inline bool riadiaci(uint32_t znak) {
    return znak < 0x20 || (znak >= 0x7f && znak < 0xa0);
}
