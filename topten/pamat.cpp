// SPDX-License-Identifier: MIT
#include "topten/pamat.h"

// Builds table stores by filling a Sklad's functions with lambdas over a table image or over
// another store. Each load or update decodes a fresh table with z_obrazu, so a caller's changes
// reach later loads only where uprav writes them back. Here that place is the shared `bajty`, seen
// by whoever holds the pointer. None of the stores sets `miesto`, so koniec skips uprav for a
// result that misses an existing table.
Sklad pamatovy(Bajty bajty) {
    Sklad s;
    s.over = [] { return std::string(); };
    s.nacitaj = [bajty](bool) {
        Nacitanie n;
        n.ok = true;
        n.novy = !bajty->has_value();
        n.t = z_obrazu(bajty->value_or(""));
        return n;
    };
    s.uprav = [bajty](Tabulka &t, const Zmena &zmen) {
        const bool novy = !bajty->has_value();
        t = z_obrazu(bajty->value_or(""));
        // zmen stands first so that `||` can't skip it when the table is new.
        if (zmen(t) || novy) {
            // A longer file is cut to the table, as on disk.
            *bajty = obraz(t);
        }
        return std::string();
    };
    return s;
}

Sklad bez_ukladania(Sklad s) {
    Sklad v;
    v.over = [] { return std::string(); };
    // A table that can't be read is shown as the default one.
    auto citaj = [s] {
        Nacitanie n = s.nacitaj(true);
        // Starting from an empty Nacitanie drops `chyba` too, which koniec and skore would
        // otherwise return as a failure.
        if (!n.ok || n.chyba_zatvorenia || n.bez_zamku) {
            const Tabulka t = n.ok ? n.t : z_obrazu("");
            n = Nacitanie{};
            n.ok = true;
            n.t = t;
        }
        n.novy = false;
        return n;
    };
    v.nacitaj = [citaj](bool) { return citaj(); };
    v.uprav = [citaj](Tabulka &t, const Zmena &zmen) {
        t = citaj().t;
        zmen(t);
        return std::string();
    };
    return v;
}

Sklad len_na_citanie(std::string bajty, std::string preco) {
    Sklad s;
    s.over = [] { return std::string(); };
    s.nacitaj = [bajty](bool) {
        Nacitanie n;
        n.ok = true;
        n.t = z_obrazu(bajty);
        return n;
    };
    s.uprav = [bajty, preco](Tabulka &t, const Zmena &zmen) {
        t = z_obrazu(bajty);
        zmen(t);
        return preco;
    };
    return s;
}
