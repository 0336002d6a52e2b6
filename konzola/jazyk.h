// SPDX-License-Identifier: MIT
// The languages a game is played in. Slovak is the game's own: its texts
// are what every other language translates, so a Slovak game looks nothing
// up. Another language is a catalog compiled in at build time from its
// po/XX.po (cmake/Katalog.cmake): each text of the game by a hash of its
// Slovak original, the plural rule of the catalog's header, and the
// letters its prompts take.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One translated text: its original's key, and where its forms are in its
// catalog's texts (one form, or as many as the language has plural forms,
// each ended by a NUL).
struct Veta {
    uint32_t kluc = 0;
    uint16_t od = 0, dlzka = 0; // of all the forms and the NULs after them
};

// What a catalog is read by: a context (empty: none) and an original.
constexpr uint32_t kluc_vety(std::string_view kontext, std::string_view s) {
    uint32_t h = 2166136261u; // FNV-1a, 32 bits
    auto pridaj = [&h](unsigned char c) { h = (h ^ c) * 16777619u; };
    for (char c : kontext) pridaj(static_cast<unsigned char>(c));
    if (!kontext.empty()) pridaj(4); // as gettext joins a context to its text
    for (char c : s) pridaj(static_cast<unsigned char>(c));
    return h;
}

// The letters that answer prompts, lowercase; their capitals answer too.
// Yes is `ano`; anything else is no. The three means of travel are told
// apart by theirs, which never collide; the wage goes to the bank with
// `banka`, anything else takes it in cash.
struct Pismena {
    char ano = 'a', vlak = 'v', bus = 'b', nohy = 'n', banka = 'b';
};

struct Jazyk {
    const char *kod = "sk";
    const Veta *vety = nullptr; // sorted by key; none: the originals are shown
    size_t pocet = 0;
    const char *texty = nullptr;                      // every entry's forms, one after another
    unsigned long (*tvar)(unsigned long n) = nullptr; // the plural form for n
    unsigned long tvarov = 0;                         // how many the language has
    Pismena pismena;
};

// The game's own language; the others this build has, by their codes.
inline constexpr Jazyk slovencina{};
const Jazyk *jazyk(std::string_view kod); // none: this build has no such language
std::string jazyky();                     // "sk, en": the codes, for a reason

// `s` in `j`, or `s` itself where `j` has no translation of it.
const char *preloz(const Jazyk &j, const char *s);
// A text that counts `n` things: `s` is its original's singular, `mnozne`
// its plural, as gettext names them; the form `j`'s rule gives for `n`.
// Without a translation, `s` for 1 and `mnozne` for any other count.
const char *preloz(const Jazyk &j, const char *s, const char *mnozne, unsigned long n);
// Whether `c` is the letter `p` (lowercase) or its capital.
constexpr bool je_pismeno(int c, char p) {
    return c == p || (p >= 'a' && p <= 'z' && c == p - 'a' + 'A');
}

// Markers for xgettext: a text translated where it is used, not here;
// and one with a context, which tells apart entries of the same original.
constexpr const char *N_(const char *s) {
    return s;
}
constexpr const char *C_(const char *, const char *s) {
    return s;
}

// The catalogs compiled in: each language but Slovak.
extern const Jazyk *const katalogy[];
extern const size_t pocet_katalogov;

// What the catalogs' generated code builds its languages with: each entry
// as the compiler sees it, and from them, at compile time, the texts in one
// block and the entries sorted by key, which is all a build keeps.
namespace katalog {

struct Zdroj {
    uint32_t kluc;
    const char *text;
    size_t dlzka; // of its forms and the NULs between them
};
template <size_t N> constexpr Zdroj zdroj(uint32_t k, const char (&s)[N]) {
    return {k, s, N - 1};
}

template <size_t N> constexpr size_t dlzka(const Zdroj (&z)[N]) {
    size_t n = 0;
    for (const Zdroj &x : z) n += x.dlzka + 1;
    return n;
}
template <size_t D, size_t N> constexpr std::array<char, D> texty(const Zdroj (&z)[N]) {
    std::array<char, D> t{};
    size_t n = 0;
    for (const Zdroj &x : z) {
        for (size_t i = 0; i < x.dlzka; ++i) t[n++] = x.text[i];
        t[n++] = 0;
    }
    return t;
}
template <size_t N> constexpr std::array<Veta, N> vety(const Zdroj (&z)[N]) {
    std::array<Veta, N> v{};
    size_t n = 0;
    for (size_t i = 0; i < N; ++i) {
        v[i] = {z[i].kluc, static_cast<uint16_t>(n), static_cast<uint16_t>(z[i].dlzka)};
        n += z[i].dlzka + 1;
    }
    std::sort(v.begin(), v.end(), [](const Veta &a, const Veta &b) { return a.kluc < b.kluc; });
    return v;
}
template <size_t N> constexpr bool jedinecne(const std::array<Veta, N> &v) {
    for (size_t i = 1; i < N; ++i)
        if (v[i - 1].kluc == v[i].kluc) return false;
    return true;
}
constexpr const Veta *najdi(const Veta *v, size_t n, uint32_t k) {
    const Veta *z = v, *p = v + n;
    while (z < p) {
        const Veta *s = z + (p - z) / 2;
        if (s->kluc < k)
            z = s + 1;
        else
            p = s;
    }
    return z != v + n && z->kluc == k ? z : nullptr;
}
// A prompt's letter as the catalog has it: one lowercase ASCII letter, or
// 0 where it has none (which fails the build).
template <size_t N, size_t D>
constexpr char pismeno(const std::array<Veta, N> &v, const std::array<char, D> &t,
                       const char *kontext, const char *s) {
    const Veta *p = najdi(v.data(), N, kluc_vety(kontext, s));
    if (!p || p->dlzka != 1 || t[p->od] < 'a' || t[p->od] > 'z') return 0;
    return t[p->od];
}
template <size_t N, size_t D>
constexpr Pismena pismena(const std::array<Veta, N> &v, const std::array<char, D> &t) {
    return {pismeno(v, t, "áno", "a"), pismeno(v, t, "vlak", "v"), pismeno(v, t, "autobus", "b"),
            pismeno(v, t, "nohy", "n"), pismeno(v, t, "banka", "b")};
}
constexpr bool dobre(const Pismena &p) {
    return p.ano && p.vlak && p.bus && p.nohy && p.banka && p.vlak != p.bus && p.vlak != p.nohy &&
           p.bus != p.nohy;
}

} // namespace katalog
