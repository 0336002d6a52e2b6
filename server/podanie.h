// SPDX-License-Identifier: MIT
// What the score server decides, with no HTTP in it: a new game's ticket,
// and a submission (a ticket, a recording and the clock in; the verdict and
// the rank out), on any `Databaza`. The API routes each request to one of
// these and writes its answer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nahravka/nahravka.h"
#include "server/databaza.h"

// A new game: an unguessable ticket, a seed over the generator's whole
// state, counting `platnost` seconds from `teraz`, of its player's key's
// hash `vlastnik` (empty: no one's); stored before it is handed out. Throws `Vypadok` when the
// system has no random source.
Listok novy_listok(const Databaza &db, int64_t teraz, int64_t platnost,
                   const std::string &vlastnik = "");

// A ticket of the day of `teraz` (UTC, by the server's clock alone) for
// the owner `vlastnik`: the day's seed, drawn at random on the day's first
// request and kept, and until the day's end and an hour. None when the
// owner has had the day's ticket already: `pokus` then holds it.
std::optional<Listok> listok_dna(const Databaza &db, int64_t teraz, const std::string &vlastnik,
                                 std::optional<Listok> &pokus);

// `n` bytes from the system's random source; throws `Vypadok` without one.
std::string nahodne(size_t n);

// How a recording is replayed (the verification core, or it with a bound
// on how many run at once), going on from `p`.
using Overovac =
    std::function<Overenie(long long seed, std::string_view vstup, Postup &p, const Jazyk &j)>;

// A submission's verdict: the HTTP status it is answered with, its outcome
// as the metrics count it ("accepted", or why it was refused), the reason
// for the client, and for 201 the result and its rank; for 409 the id of the
// result, when the recording is the one stored for its ticket.
struct Verdikt {
    int kod = 0;
    std::string ako;
    std::string preco;
    Overeny vysledok;
    int64_t miesto = 0;
    std::optional<int64_t> id;
};
// `od`: where the replay of a live game whose lines the recording's header
// and reads begin with stands, to go on from there.
Verdikt podaj(const Databaza &db, const std::string &listok, const std::string &nahravka,
              int64_t teraz, const Overovac &overuj, Postup od = {});
// The same with the ticket as read already (`l`, none: no such ticket).
Verdikt podaj(const Databaza &db, const std::optional<Listok> &l, const std::string &listok,
              const std::string &nahravka, int64_t teraz, const Overovac &overuj, Postup od = {});

// A recording's header and reads, in their one form: what makes its game,
// apart from the table its end was shown (what a live game holds).
std::string hra_nahravky(Nahravka n);

// How the stored recordings are rewritten when `u` (as stored) is hidden or
// its name blanked: in the top tens they hold, its entry named "bez mena";
// in its own, the read that typed its name typing "bez mena", when a replay
// shows that it was that read (the rest of the game is the same).
Prepis prepis_mena(const Overeny &u);

// The game's table (its 150 bytes' worth) from results in their order.
Tabulka tabulka(const std::vector<Overeny> &v);
