// SPDX-License-Identifier: MIT
// One game: its state, day variables, chance and console, owned together so
// that a test can play any number of games side by side. (The verification
// core sets a game's fields afresh one by one, `Replay::znova` in
// nahravka/nahravka.cpp: a field added here is set there too.)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/stav.h"
#include "konzola/konzola.h"
#include "topten/desat.h"
#include "topten/sklad.h"

// Where a day stands between its parts, each of which may read: a game can
// be resumed before any of them.
enum class Cast : uint8_t { rano, hladaj, robota, cestuj, prostriedok, hodiny, vecer };

// What befalls the player, for whoever draws the journey: riding the train
// without a ticket, fined for it, jailed, collapsed from exhaustion.
enum class Udalost : uint8_t { nacierno, pokuta, basa, kolaps };

struct Hra {
    Stav s;
    Den d;
    Nahoda r;
    Konzola k;
    std::function<long long()> hodinky; // the clock, in seconds, for the seed
    // A seed given instead of the clock: the generator's whole 32-bit state.
    // 0 to 65535 are the seeds a clock gives, the same games.
    std::optional<uint32_t> semienko;
    Sklad sklad;                     // where the top-ten table lives
    bool basa = false;               // caught without money: the game ends in jail
    bool dohrana = false;            // the journey is over and the bet settled
    std::optional<std::string> meno; // typed for the table, code page 852
    std::string chyba;               // what failed, for the person running the program
    // Called before each part of a day (`cast` says which): the intro, the
    // bank and the seed are behind it, and `s`, `d`, `r`, `cast` and the
    // console's pending input are all a later game needs to go on from there.
    std::function<void()> stoj;
    Cast cast = Cast::rano;
    // Goes on from such a point instead of from the start (what was kept
    // there put back first).
    bool pokracuj = false;
    // Told each event as it befalls the player; it changes nothing of the game.
    std::function<void(Udalost)> udalost;
};

// An event told to `udalost`, if anyone listens.
inline void udalost(Hra &h, Udalost u) {
    if (h.udalost) h.udalost(u);
}

// The whole game, intro to the final wait. Returns when it is over or when
// the input has ended: 0, or 1 when the table's store failed (`chyba`).
int hraj(Hra &h);

// The day has come to `c`: told to `stoj`.
void stoj(Hra &h, Cast c);

// The phases of the game, in the order the driver calls them.
void uvod(Hra &h);
void bankomat(Hra &h);
void rano(Hra &h);    // the day's figures and offers
void hladaj(Hra &h);  // the offer to look for an ATM
void robota(Hra &h);  // work, on days with a wage of 20 or more
void cestuj(Hra &h);  // the travel offer and menu
void autobus(Hra &h); // a bus trip of `k` hours
void pesi(Hra &h);    // a walk of `k` hours
void vlakom(Hra &h);  // a train trip of `k` hours, with fare dodging
void vecer(Hra &h);   // day close: the wait, rest, exhaustion or an event
void zaver(Hra &h);   // the verdict, money and statistics
