// SPDX-License-Identifier: MIT
#include "topten/zaznam.h"

#include <algorithm>

#include "konzola/text.h"

namespace {

// Code page 852, bytes 0x80 to 0xFF.
const char16_t horna_polovica[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151,
    0x00EE, 0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557,
    0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170,
    0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Appends `c` as UTF-8: U+010D becomes 0xC4 0x8D. Three bytes are the longest form needed, since
// horna_polovica holds 16-bit code points.
void utf8(std::string &von, char32_t c) {
    if (c < 0x80) {
        von += static_cast<char>(c);
    } else if (c < 0x800) {
        von += static_cast<char>(0xC0 | (c >> 6));
        von += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        von += static_cast<char>(0xE0 | (c >> 12));
        von += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        von += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// Packs entry `i` into name, days and money, high bytes first. A name shorter than 10 bytes is
// padded with the zeros of `z{}`; one of 10 has no terminator.
Zaznam zakoduj(const Tabulka &t, size_t i) {
    Zaznam z{};
    std::copy_n(t.meno[i].begin(), std::min<size_t>(t.meno[i].size(), 10), z.begin());
    int64_t dni = std::clamp<int64_t>(t.dni[i], 0, najviac_dni);
    z[10] = static_cast<uint8_t>(dni / 256);
    z[11] = static_cast<uint8_t>(dni % 256);
    // Clamped before the sign is split off. The sign takes the top bit of z[12], so
    // `najviac_penazi` must stay below 8388608 (2^23). For example, -70000 is stored as 0x81, 17,
    // 112: 65536 + 17 * 256 + 112 with the sign bit set.
    int64_t suma = std::clamp(t.penazi[i], -najviac_penazi, najviac_penazi);
    uint32_t velkost = static_cast<uint32_t>(suma < 0 ? -suma : suma);
    z[12] = static_cast<uint8_t>((suma < 0 ? 0x80 : 0) + velkost / 65536);
    z[13] = static_cast<uint8_t>(velkost % 65536 / 256);
    z[14] = static_cast<uint8_t>(velkost % 256);
    return z;
}

// The reverse of zakoduj; `z` must point to 15 readable bytes. The name ends at the first zero or
// after 10 bytes.
void dekoduj(const uint8_t *z, Tabulka &t, size_t i) {
    size_t dlzka = 0;
    while (dlzka < 10 && z[dlzka] != 0) ++dlzka;
    t.meno[i].assign(reinterpret_cast<const char *>(z), dlzka);
    // Bytes 3 and 231 give 999 days. Stored bytes can exceed the limit, so it is applied on
    // reading too.
    t.dni[i] = std::min<int64_t>(z[10] * 256 + z[11], najviac_dni);
    int32_t velkost = (z[12] & 0x7F) * 65536 + z[13] * 256 + z[14];
    t.penazi[i] = (z[12] & 0x80) ? -velkost : velkost;
}

// Fills a rank nobody has taken. By lepsi, a result of under 999 days passes it, as does one of
// exactly 999 days with money left.
void nikto(Tabulka &t, size_t i) {
    t.meno[i] = "nobody";
    t.dni[i] = 999;
    t.penazi[i] = 0;
}

// Only the ranked entries are written; the one vloz pushes down to index `pocet_zaznamov` is left
// out.
std::string obraz(const Tabulka &t) {
    std::string data;
    for (size_t i = 0; i < pocet_zaznamov; ++i) {
        Zaznam z = zakoduj(t, i);
        data.append(reinterpret_cast<const char *>(z.data()), z.size());
    }
    return data;
}

Tabulka z_obrazu(std::string_view data) {
    Tabulka t;
    for (size_t i = 0; i < pocet_zaznamov; ++i) {
        // An entry is read only if all its bytes are there: 40 bytes give two entries and eight
        // defaults, and empty data gives ten defaults.
        if ((i + 1) * dlzka_zaznamu <= data.size())
            dekoduj(reinterpret_cast<const uint8_t *>(data.data()) + i * dlzka_zaznamu, t, i);
        else
            nikto(t, i);
    }
    return t;
}

// Code point to byte by linear search: 0x00E1 is found at index 32 and gives 0xA0. Negative input,
// such as the -1 of znak_utf8, gives '?'.
uint8_t do852(long znak) {
    if (znak < 0 || riadiaci(static_cast<uint32_t>(znak))) return '?';
    if (znak < 128) return static_cast<uint8_t>(znak);
    for (size_t b = 0; b < 128; ++b)
        if (horna_polovica[b] == znak) return static_cast<uint8_t>(0x80 + b);
    return '?';
}

std::string z852(std::string_view bajty) {
    std::string von;
    // Unsigned, because a signed char would make bytes from 0x80 up negative and break both the
    // tests and the table index.
    for (unsigned char b : bajty) {
        if (b < 0x80 && riadiaci(b)) // a byte of 852, not a code point
            von += '?';              // a table from elsewhere must not steer the terminal
        else if (b < 128)
            von += static_cast<char>(b);
        else
            utf8(von, horna_polovica[b - 128]);
    }
    return von;
}
