// SPDX-License-Identifier: MIT
#include "topten/desat.h"

#include <algorithm>

namespace {

const char *const nenajdeny = N_("\nNemôžem nájsť ani vytvoriť súbor desat.txt...\n");

// One UTF-8 character as its code point, or -1 for bytes that are not UTF-8.
long znak_utf8(Konzola &k) {
    int b = znak(k);
    if (b < 0x80) return b;
    int dalsie;
    long c;
    if (b >= 0xC2 && b <= 0xDF) {
        dalsie = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        dalsie = 2;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        dalsie = 3;
        c = b & 0x07;
    } else {
        return -1;
    }
    for (int i = 0; i < dalsie; ++i) {
        int n = znak(k);
        if ((n & 0xC0) != 0x80) {
            vrat(k, n); // may be the line end that ends the name
            return -1;
        }
        c = c << 6 | (n & 0x3F);
    }
    if ((dalsie == 2 && c < 0x800) || (dalsie == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    return c;
}

} // namespace

std::string meno(Konzola &k) {
    std::string m;
    while (m.size() < 10) {
        long c = znak_utf8(k);
        if (c == '\n' || k.dosiel) return m;
        m += static_cast<char>(do852(c));
    }
    // One more character: a line end is consumed, anything else is dropped
    // and the rest of its line stays pending.
    znak_utf8(k);
    return m;
}

void ukaz(Konzola &k, const Tabulka &t, bool zmazat) {
    if (zmazat) zmaz(k);
    text(k, "                      DESAŤ NAJLEPŠĺCH CESTOVATEĽOV\n\n");
    for (size_t i = 0; i < pocet_zaznamov; ++i) {
        // One byte a character, so the padding right-aligns by characters.
        std::string meno(10 - std::min<size_t>(t.meno[i].size(), 10), ' ');
        meno += z852(t.meno[i]);
        // TRANSLATORS: counted by the days; 10 characters of name before them.
        pis_n(k, t.dni[i], "           %2d. %s  za %3lld dní a ostalo mu %5lld peňazí...\n\n",
              "           %2d. %s  za %3lld dní a ostalo mu %5lld peňazí...\n\n",
              static_cast<int>(i + 1), meno.c_str(), static_cast<long long>(t.dni[i]),
              static_cast<long long>(t.penazi[i]));
    }
}

bool vloz(Tabulka &t, long long d, long long p, const std::string &m) {
    bool zmena = false;
    for (size_t i = pocet_zaznamov; i-- > 0;) {
        if (!lepsi(d, p, t.dni[i], t.penazi[i])) break;
        t.meno[i + 1] = t.meno[i];
        t.dni[i + 1] = t.dni[i];
        t.penazi[i + 1] = t.penazi[i];
        t.meno[i] = m;
        t.dni[i] = d;
        t.penazi[i] = p;
        zmena = true;
    }
    return zmena;
}

void ukaz_miesto(Konzola &k, const std::optional<Miesto> &m) {
    if (m && m->poradie > 0)
        pis_n(k, m->spolu, "           Vo svete si na %lld. mieste z %lld cestovateľov.\n\n",
              "           Vo svete si na %lld. mieste z %lld cestovateľov.\n\n", m->poradie,
              m->spolu);
    if (m && m->bez_mena)
        text(k, "     To meno patrí inému hráčovi: si v tabuľke ako \"bez mena\".\n\n");
}

namespace {

// How the end went: played through, or cut off by the input's end.
Koniec skoncil(std::string chyba, std::optional<std::string> meno = std::nullopt) {
    Koniec k;
    k.chyba = std::move(chyba);
    k.meno = std::move(meno);
    return k;
}
Koniec bez_vstupu(std::string chyba, std::optional<std::string> meno = std::nullopt) {
    Koniec k = skoncil(std::move(chyba), std::move(meno));
    k.koniec_vstupu = true;
    return k;
}

} // namespace

Koniec koniec(Konzola &k, const Sklad &sklad, long long d, long long p) {
    Nacitanie n = sklad.nacitaj(false);
    if (!n.ok) {
        text(k, nenajdeny);
        return skoncil(n.chyba);
    }
    if (n.chyba_zatvorenia) text(k, "Subor desat.txt sa nepodarilo zavriet.");

    // Whether the result enters, and under what name, is settled against
    // the table as loaded: nobody is kept waiting on a lock while typing.
    Tabulka t = n.t;
    const bool vstupi = vloz(t, d, p, "");
    std::string m;
    if (vstupi) {
        text(k, "Dostal si sa medzi desiatich najrýchlejších.\nMôžeš tu zanechať svoje ctené "
                "meno: ");
        m = meno(k);
        if (k.dosiel) {
            // A missing table is there once a game has ended at it, as
            // if made when it was found missing; the cut-off name is not.
            std::string e = n.chyba;
            if (n.novy) {
                Tabulka nova = n.t;
                e = sklad.uprav(nova, [](Tabulka &) { return false; });
            }
            return bez_vstupu(e);
        }
    }
    if (!vstupi && !n.novy && !sklad.miesto) {
        ukaz(k, n.t);
        return skoncil(n.chyba);
    }
    t = n.t;
    // The save's outcome is what counts now: a table read without its lock
    // was saved with it, or its save says why not.
    const std::string e = sklad.uprav(t, [&](Tabulka &f) { return vstupi && vloz(f, d, p, m); });
    std::optional<std::string> meno_;
    if (vstupi) meno_ = m;
    if (e.empty()) {
        ukaz(k, t);
        if (sklad.miesto) ukaz_miesto(k, sklad.miesto());
        return skoncil(n.bez_zamku ? e : n.chyba, meno_);
    }
    if (!vstupi) { // a new default table could not be created
        text(k, nenajdeny);
        return skoncil(e);
    }
    text(k, "\nNie že by som ťa nemal v láske, ale nedá sa zapisovať do súboru "
            "desat.txt...\n");
    text(k, "Nehráš to z CD-čka?\n");
    freebuff(k);
    if (k.dosiel) return bez_vstupu(e, meno_);
    ukaz(k, t);
    return skoncil(e, meno_);
}

std::string skore(Konzola &k, const Sklad &sklad) {
    Nacitanie n = sklad.nacitaj(true);
    if (!n.ok) {
        text(k, nenajdeny);
    } else {
        if (n.chyba_zatvorenia) text(k, "Subor desat.txt sa nepodarilo zavriet.");
        ukaz(k, n.t, k.terminal);
    }
    vyprazdni(k);
    return n.chyba;
}
