// SPDX-License-Identifier: MIT
#include "konzola/hlasky.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Picks the language of the program's own messages and translates them. `jazyk_hlasok` finds a
// catalog from the environment's values, `hovor` stores it here, and `hl` and `hlaska` read it on
// each call. Null means English, the language of the originals. The pointer is kept without a
// copy, so its catalog must outlive every message.
const Jazyk *hovoreny = nullptr;

// A catalog by a language's code: "ll_CC" or its "ll".
const Jazyk *katalog_pre(std::string_view kod) {
    // "cs_CZ.UTF-8" becomes "cs_CZ", which is tried first, then plain "cs".
    kod = kod.substr(0, kod.find_first_of(".@")); // the charset and modifier say nothing
    for (std::string_view k : {kod, kod.substr(0, kod.find('_'))}) {
        if (k.empty()) continue;
        for (size_t i = 0; i < pocet_katalogov; ++i)
            if (k == katalogy[i]->kod) return katalogy[i];
    }
    return nullptr;
}

// An empty variable counts as unset.
bool nastavena(const char *s) {
    return s && *s;
}

} // namespace

const Jazyk *jazyk_hlasok(const char *language, const char *lc_all, const char *lc_messages,
                          const char *lang) {
    const char *lokalita = nastavena(lc_all)        ? lc_all
                           : nastavena(lc_messages) ? lc_messages
                           : nastavena(lang)        ? lang
                                                    : "C";
    const std::string_view l = lokalita;
    // A C or POSIX locale, "C.UTF-8" included, means English whatever LANGUAGE says, so this test
    // must come before the list is read.
    if (l == "C" || l == "POSIX" || l.starts_with("C.")) return nullptr;
    if (nastavena(language)) {
        std::string_view zoznam = language;
        while (!zoznam.empty()) {
            const size_t d = zoznam.find(':');
            const std::string_view kod = zoznam.substr(0, d);
            // English is the originals: it ends the search as a catalog would.
            if (kod == "en" || kod.starts_with("en_")) return nullptr;
            if (const Jazyk *j = katalog_pre(kod)) return j;
            zoznam = d == std::string_view::npos ? std::string_view() : zoznam.substr(d + 1);
        }
        // A LANGUAGE list without a match gives English; the locale's own language is tried only
        // when LANGUAGE is unset or empty.
        return nullptr;
    }
    return katalog_pre(l);
}

const Jazyk *jazyk_hlasok() {
    return jazyk_hlasok(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                        std::getenv("LANG"));
}

void hovor(const Jazyk *j) {
    hovoreny = j;
}

const Jazyk *hovori() {
    return hovoreny;
}

const char *hl(const char *s) {
    return hovoreny ? preloz(*hovoreny, s) : s;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Formats in two passes, the first only measuring the length. Each pass uses up its argument list,
// hence the copy. An empty result or a formatting error returns an empty string.
std::string hlaska(const char *format, ...) {
    const char *f = hl(format);
    va_list a, b;
    va_start(a, format);
    va_copy(b, a);
    const int n = std::vsnprintf(nullptr, 0, f, a);
    va_end(a);
    std::string s;
    if (n > 0) {
        // The measured length leaves out the closing NUL, which `vsnprintf` also writes.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), f, b);
        s.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(b);
    return s;
}
#pragma GCC diagnostic pop
