// SPDX-License-Identifier: MIT
// Rules shared by bus and train trips: the speed and fare are the stored
// single-precision values, every product is taken in double, and the result
// is truncated toward zero when it goes back into an integer.
//
// How to add a means of travel, in the order the places are met:
//   1. game/stav.h: whether it runs today and its fare, in `Den`, and its
//      kilometres, in `Stav`, for the statistics;
//   2. game/rano.cpp: its draw and its fare on the day's screen (the order
//      of the draws is the game's: a new one goes after the others);
//   3. konzola/jazyk.h: its letter in `Pismena`, marked with a context of
//      its own in konzola/jazyk.cpp and given in every catalog (po/*.po);
//   4. game/cestovanie.cpp: its letter in the menu and in the choice that
//      starts the trip, and a procedure of its own (declared in game/hra.h)
//      built on the functions below;
//   5. game/zaver.cpp: its share of the kilometres;
//   6. tests/game/cesta_test.cpp: its rows in the trip tables.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/stav.h"

enum class Vysledok { dokoncena, nehoda, peniaze };

// A sum as "%.0f" shows it, for the plural form of the word after it.
inline long long zaokruhli(double suma) {
    return static_cast<long long>(std::nearbyint(suma));
}

inline double km(const Den &d, int64_t hodin) {
    return static_cast<double>(hodin) * static_cast<double>(d.rychlost);
}

inline double cena(const Den &d, int64_t hodin, float za_km) {
    return static_cast<double>(hodin) * static_cast<double>(d.rychlost) *
           static_cast<double>(za_km);
}

// The whole hours the cash pays for.
inline int64_t dostupne(const Stav &s, const Den &d, float za_km) {
    return static_cast<int64_t>(static_cast<double>(s.hotovost) /
                                (static_cast<double>(d.rychlost) * static_cast<double>(za_km)));
}

// Whichever of the chosen hours, the incident and the end of the money
// comes first; an incident in the hour the cash runs out is an incident.
inline Vysledok vysledok(int64_t k, int64_t n, int64_t dost) {
    if (k <= n && k <= dost) return Vysledok::dokoncena;
    if (n < k && n <= dost) return Vysledok::nehoda;
    return Vysledok::peniaze;
}

// A fractional kilometre counts in the player's favour.
inline void prejdi(Stav &s, double vzdialenost) {
    s.ostava = static_cast<int32_t>(static_cast<double>(s.ostava) - vzdialenost);
}

// A fractional price costs the next whole unit.
inline void zaplat(Stav &s, double suma) {
    s.hotovost = static_cast<int64_t>(static_cast<double>(s.hotovost) - suma);
}

inline void pripocitaj(float &kilometre, double vzdialenost) {
    kilometre = static_cast<float>(static_cast<double>(kilometre) + vzdialenost);
}

// Books `hodin` hours on the road: they leave the day, count as travel, and
// their distance is covered and added to the means' kilometres.
inline void odjazdi(Stav &s, Den &d, float &kilometre, int16_t hodin) {
    double vzdialenost = km(d, hodin);
    d.hodiny -= hodin;
    s.cesta += hodin;
    pripocitaj(kilometre, vzdialenost);
    prejdi(s, vzdialenost);
}
