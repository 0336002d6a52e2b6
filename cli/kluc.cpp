// SPDX-License-Identifier: MIT
#include "cli/kluc.h"

#include <cstdint>
#include <cstdio>

#include "konzola/hlasky.h"

namespace {

// Folds only A to Z, whatever the locale; other bytes, UTF-8 ones included, pass unchanged.
char mala(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Knows lowercase digits only: 'A' gives -1, so a caller that forgives case folds it with `mala`
// first.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// CRC-32 (IEEE 802.3, as zip and PNG have it) of the bytes the hex digits
// spell.
uint32_t crc(const std::string &h) {
    uint32_t c = 0xFFFFFFFFu;
    // Two digits make one byte, "1f" being 1 * 16 + 15 = 31. The digits must already be checked,
    // as a -1 from `hex` would be mixed in unnoticed; an odd last digit is left out.
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        c ^= static_cast<uint32_t>(hex(h[i]) * 16 + hex(h[i + 1]));
        // 0u - 1u is all ones and 0u - 0u is zero, so the polynomial is applied only when the bit
        // shifted out is set.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

} // namespace

std::string povod(const std::string &url) {
    const size_t s = url.find("://");
    if (s == std::string::npos || s == 0) return {};
    std::string schema;
    for (size_t i = 0; i < s; ++i) schema += mala(url[i]);
    if (schema != "http" && schema != "https") return {};
    size_t i = s + 3, k = i;
    std::string hostitel;
    if (i < url.size() && url[i] == '[') { // an IPv6 address
        k = url.find(']', i);
        if (k == std::string::npos) return {};
        // The closing bracket stays in the host, and `k` ends on the character after it, where a
        // port may begin.
        hostitel = url.substr(i, ++k - i);
    } else {
        while (k < url.size() && url[k] != ':' && url[k] != '/' && url[k] != '?' && url[k] != '#')
            ++k;
        hostitel = url.substr(i, k - i);
    }
    if (hostitel.empty()) return {};
    for (char &c : hostitel) c = mala(c);
    // A name or an address, nothing else: "a@b" names a user, or another server.
    if (hostitel[0] != '[')
        for (const char c : hostitel)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_'))
                return {};
    std::string port = schema == "https" ? "443" : "80";
    if (k < url.size() && url[k] == ':') {
        size_t z = ++k;
        while (k < url.size() && url[k] >= '0' && url[k] <= '9') ++k;
        // Five digits at most also keep `std::stoul` within its range, where it would otherwise
        // throw.
        if (k == z || k - z > 5 ||
            (k < url.size() && url[k] != '/' && url[k] != '?' && url[k] != '#'))
            return {};
        const unsigned long n = std::stoul(url.substr(z, k - z));
        if (n == 0 || n > 65535) return {};
        // Going through the number drops leading zeros: ":0080" becomes ":80".
        port = std::to_string(n);
    } else if (k < url.size() && url[k] != '/' && url[k] != '?' && url[k] != '#') {
        // Only a bracketed address gets here, as in "[::1]x"; the loop for other hosts stops at
        // one of these characters or at the end.
        return {};
    }
    return schema + "://" + hostitel + ":" + port;
}

bool je_kluc(const std::string &h) {
    if (h.size() != dlzka_kluca) return false;
    for (char c : h)
        if (hex(c) < 0) return false;
    return true;
}

std::string riadok_kluca(const std::string &h) {
    char kontrola[9];
    std::snprintf(kontrola, sizeof kontrola, "%08x", static_cast<unsigned>(crc(h)));
    std::string r;
    // Each group brings its own dash, so 64 digits make 72 characters and the checksum follows
    // directly.
    for (size_t i = 0; i < h.size(); i += 8) r += h.substr(i, 8) + "-";
    return r + kontrola;
}

std::string z_riadku_kluca(const std::string &riadok, std::string &preco) {
    std::string h;
    for (char c : riadok) {
        if (c == ' ' || c == '-' || c == '\t' || c == '\r' || c == '\n') continue;
        c = mala(c);
        if (hex(c) < 0) {
            const unsigned char u = static_cast<unsigned char>(c);
            preco = u > 0x20 && u < 0x7f ? hlaska("'%c' is not a hex digit", c)
                                         : hlaska("byte 0x%02x is not a hex digit", u);
            return {};
        }
        h += c;
    }
    if (h.size() != dlzka_kluca + 8) {
        preco = hlaska("a key is 72 hex digits, this has %zu", h.size());
        return {};
    }
    const std::string kluc = h.substr(0, dlzka_kluca);
    // The checksum is taken from a freshly built line, so writing and reading cannot disagree.
    // Comparing text works because `h` is already lowercase, as "%08x" prints it.
    if (riadok_kluca(kluc).substr(riadok_kluca(kluc).size() - 8) != h.substr(dlzka_kluca)) {
        preco = hl("its checksum does not match: a digit is mistyped");
        return {};
    }
    return kluc;
}
