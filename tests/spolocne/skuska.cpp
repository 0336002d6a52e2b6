// SPDX-License-Identifier: MIT
#include "tests/spolocne/skuska.h"

#include <cstdio>
#include <cstdlib>

#include "tests/spolocne/hrac.h"
#include "topten/zaznam.h"

// Plays one whole game on the given bytes against an in-memory table with one entry of its own,
// then checks the size and one byte of each record in the table left behind, aborting on a
// mismatch so that a fuzzer sees a crash.
void skus(std::string_view vstup) {
    Tabulka t = z_obrazu({});
    t.meno[0] = "Fero";
    t.dni[0] = 60;
    Pamat tabulka(obraz(t));

    Hra h;
    h.sklad = tabulka.sklad();
    Terminal term{std::string(vstup)};
    pripoj(h.k, term);
    // Must follow pripoj, which sets zapis as well and would undo this.
    h.k.zapis = [](const char *, size_t) { return true; }; // nobody reads the screen here
    h.hodinky = [] { return 1009LL; };
    hraj(h);

    const std::string data = tabulka.obsah();
    bool platna = data.size() == dlzka_suboru;
    // A wrong size skips the loop, so data is never indexed past its end.
    for (size_t i = 0; platna && i < pocet_zaznamov; ++i)
        platna = static_cast<unsigned char>(data[i * dlzka_zaznamu + 10]) < 0x80;
    if (!platna) {
        std::fprintf(stderr, "desat.txt left with %zu bytes, not a valid table\n", data.size());
        std::abort();
    }
}
