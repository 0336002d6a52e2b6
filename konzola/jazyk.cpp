// SPDX-License-Identifier: MIT
#include "konzola/jazyk.h"

#include <cstring>

namespace {

// The letters' entries, for xgettext to find: each prompt's letters are a
// translator's to choose, and a catalog that gives them none fails to build.
[[maybe_unused]] constexpr const char *pismena_katalogu[] = {
    // TRANSLATORS: the letter that answers yes to every (A/N) question.
    C_("áno", "a"),
    // TRANSLATORS: the letters of the train, the bus and going on foot, told
    // apart in one prompt; they must differ from each other.
    C_("vlak", "v"),
    C_("autobus", "b"),
    C_("nohy", "n"),
    // TRANSLATORS: the letter that puts a wage into the bank (any other
    // answer takes it in cash).
    C_("banka", "b"),
};

const Veta *najdi(const Jazyk &j, const char *s) {
    if (!j.vety) return nullptr;
    return katalog::najdi(j.vety, j.pocet, kluc_vety({}, s));
}

// A catalog the game is played in: Slovak's holds only the messages for the
// person, as the game's own texts are Slovak.
bool hratelny(const Jazyk &j) {
    return std::string_view(j.kod) != slovencina.kod && katalog::dobre(j.pismena);
}

} // namespace

const Jazyk *jazyk(std::string_view kod) {
    if (kod == slovencina.kod) return &slovencina;
    for (size_t i = 0; i < pocet_katalogov; ++i)
        if (kod == katalogy[i]->kod && hratelny(*katalogy[i])) return katalogy[i];
    return nullptr;
}

std::string jazyky() {
    std::string s = slovencina.kod;
    for (size_t i = 0; i < pocet_katalogov; ++i)
        if (hratelny(*katalogy[i])) s += std::string(", ") + katalogy[i]->kod;
    return s;
}

const char *preloz(const Jazyk &j, const char *s) {
    const Veta *v = najdi(j, s);
    return v ? j.texty + v->od : s;
}

const char *preloz(const Jazyk &j, const char *s, const char *mnozne, unsigned long n) {
    const Veta *v = najdi(j, s);
    if (!v) return n == 1 ? s : mnozne;
    unsigned long tvar = j.tvar ? j.tvar(n) : 0;
    if (tvar >= j.tvarov) tvar = 0;
    // The forms follow one another, each ended by a NUL.
    const char *zaciatok = j.texty + v->od, *t = zaciatok, *koniec = zaciatok + v->dlzka;
    for (; tvar > 0 && t < koniec; --tvar) t += std::strlen(t) + 1;
    return t < koniec ? t : zaciatok;
}
