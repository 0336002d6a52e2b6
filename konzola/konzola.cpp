// SPDX-License-Identifier: MIT
#include "konzola/konzola.h"

#include "konzola/text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

void surovo(Konzola &k, std::string_view s) {
    if (k.nemy) return;
    k.von.append(s);
}

void text(Konzola &k, const char *s) {
    if (k.nemy) return; // a replay for its verdict looks nothing up
    k.von.append(k.jazyk->vety ? preloz(*k.jazyk, s) : s);
}

namespace {

void vpis(Konzola &k, const char *format, va_list a) {
    // One pass into the stack for every text the game prints; a second,
    // into the heap, only for one that does not fit.
    char kratky[512];
    va_list b;
    va_copy(b, a);
    int dlzka = std::vsnprintf(kratky, sizeof kratky, format, a);
    if (dlzka > 0 && static_cast<size_t>(dlzka) < sizeof kratky) {
        k.von.append(kratky, static_cast<size_t>(dlzka));
    } else if (dlzka > 0) {
        std::vector<char> buf(static_cast<size_t>(dlzka) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, b);
        k.von.append(buf.data(), static_cast<size_t>(dlzka));
    }
    va_end(b);
}

} // namespace

// The formats come from the catalog, which keeps their directives in the
// original's order and types (msgfmt --check-format holds it).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void pis(Konzola &k, const char *format, ...) {
    if (k.nemy) return;
    va_list a;
    va_start(a, format);
    vpis(k, k.jazyk->vety ? preloz(*k.jazyk, format) : format, a);
    va_end(a);
}

void pis_n(Konzola &k, long long n, const char *format, const char *mnozne, ...) {
    if (k.nemy) return;
    // A count's form is its size's: a debt of one is one too.
    const unsigned long long velkost =
        n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    va_list a;
    va_start(a, mnozne);
    if (k.jazyk->vety)
        vpis(k, preloz(*k.jazyk, format, mnozne, static_cast<unsigned long>(velkost)), a);
    else
        vpis(k, format, a); // Slovak: the original as it stands, whatever the count
    va_end(a);
}
#pragma GCC diagnostic pop

void zmaz(Konzola &k) {
    surovo(k, k.terminal ? kody_zmazania : "\f");
}

void vyprazdni(Konzola &k) {
    if (k.von.empty()) return;
    ++k.zapisy;
    // errno is read right after the failed call, and only while no earlier failure is stored. The
    // buffer is cleared either way, so lost output is not tried again.
    if (!k.zapis(k.von.data(), k.von.size()) && !k.chyba_vystupu) k.chyba_vystupu = errno;
    k.von.clear();
}

int znak(Konzola &k) {
    if (k.dosiel) return EOF;
    if (k.poz == k.vstup.size()) {
        vyprazdni(k);
        char buf[4096];
        long n = k.citaj(buf, sizeof buf);
        if (n < 0) k.chyba_vstupu = errno;
        if (n <= 0) {
            k.dosiel = true;
            return EOF;
        }
        // Reached only when all of `vstup` has been read, bytes put back included, so replacing it
        // loses nothing.
        k.vstup.assign(buf, static_cast<size_t>(n));
        k.poz = 0;
    }
    // Without the cast a byte such as 0xFF could come out negative and be taken for EOF.
    return static_cast<unsigned char>(k.vstup[k.poz++]);
}

void vrat(Konzola &k, int c) {
    if (c == EOF) return;
    if (k.poz > 0)
        k.vstup[--k.poz] = static_cast<char>(c);
    else
        k.vstup.insert(k.vstup.begin(), static_cast<char>(c));
}

void freebuff(Konzola &k) {
    int c;
    do c = znak(k);
    while (c != '\n' && c != EOF);
}

static bool medzera(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
static bool cifra(int c) {
    return c >= '0' && c <= '9';
}

std::optional<long> cislo(Konzola &k, long lo, long hi) {
    int c = znak(k);
    while (medzera(c)) c = znak(k);
    bool minus = false;
    if (c == '+' || c == '-') {
        minus = c == '-';
        c = znak(k);
    }
    if (!cifra(c)) {
        vrat(k, c);
        return std::nullopt;
    }
    // Saturate: a long row of digits must never wrap into a small number.
    const long long strop = 1LL << 40;
    long long v = 0;
    for (; cifra(c); c = znak(k))
        if (v < strop) v = v * 10 + (c - '0');
    vrat(k, c);
    if (minus) v = -v;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<long>(v);
}

const char *cas(const Konzola &k, int pocet) {
    if (k.jazyk->vety) {
        const unsigned long n =
            pocet < 0 ? 0ul - static_cast<unsigned long>(pocet) : static_cast<unsigned long>(pocet);
        // TRANSLATORS: the word for hours after a count of them.
        return preloz(*k.jazyk, "hodinu", "hodín", n);
    }
    if (pocet == 1) return "hodinu";
    if (pocet >= 2 && pocet <= 4) return "hodiny";
    return "hodín";
}

size_t utf8(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so they get
    // 0, as does a stray continuation byte.
    size_t n = c >= 0xC2 && c <= 0xDF   ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t j = 1; j < n; ++j)
        if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return 0;
    const unsigned char d = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d >= 0x90))
        return 0; // overlong, a surrogate, or beyond U+10FFFF
    return n;
}

namespace {

// `b` with each control or malformed byte handed to `zmen`.
template <class F> std::string prepis(std::string_view b, F zmen) {
    std::string s;
    s.reserve(b.size());
    for (size_t i = 0; i < b.size();) {
        const size_t n = utf8(b, i);
        const unsigned char c = static_cast<unsigned char>(b[i]);
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(b[i + 1]) < 0xA0;
        if (n == 0 || c1) {
            s += '?';
            i += c1 ? 2 : 1;
        } else if (n == 1 && riadiaci(c)) {
            zmen(s, static_cast<char>(c));
            ++i;
        } else {
            s.append(b.substr(i, n));
            i += n;
        }
    }
    return s;
}

} // namespace

std::string ozvena(std::string_view b) {
    return prepis(b, [](std::string &s, char c) {
        if (c == '\n' || c == '\t') {
            s += c;
        } else {
            s += '^';
            // Adding 0x40 gives the caret letter: 0x1B becomes "^[" and 0x01 "^A".
            s += c == 0x7f ? '?' : static_cast<char>(c + 0x40);
        }
    });
}

std::string bez_riadiacich(std::string_view b) {
    return prepis(b, [](std::string &s, char) { s += '?'; });
}
