// SPDX-License-Identifier: MIT
// Games in progress, with no HTTP in it: a batch of a live game's lines
// taken once, at the offset it names, and nothing else; and the watchers
// of each game on this server, who get every line added after what they
// were sent, without ever holding the player up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/databaza.h"
#include "server/podanie.h"

// A batch's verdict: the status it is answered with, its outcome as the
// metrics count it, the reason for a refusal; the game's public id and the
// bytes it holds now; and what the batch added, from where (nothing for a
// batch sent again).
struct Pripisane {
    int kod = 0;
    std::string ako, preco;
    int64_t id = 0, dlzka = 0;
    int64_t od = 0;
    std::string nove;
};

// `riadky` (whole lines) at byte `od` of the ticket's live game: taken
// once (a batch sent again, or one overlapping what the game holds with the
// same bytes, adds only what is new), a gap or other bytes where the game
// has some refused. The lines so far must be a recording of the ticket's
// game, within the bounds of a body; they are replayed by `overuj` to tell
// how far the journey is.
Pripisane pripis(const Databaza &db, const std::string &listok, int64_t od,
                 const std::string &riadky, int64_t teraz, const Overovac &overuj);

// A watcher: `pis` queues bytes for it without waiting (false once it is
// gone or over its buffer: it is then dropped), `zavri` ends it.
struct Divak {
    std::function<bool(const std::string &)> pis;
    std::function<void()> zavri;
    std::mutex m;
    int64_t poslane = -1; // bytes of the recording it was sent; -1: not begun
    // What came before it began: lines (from their byte), and the end.
    std::vector<std::pair<int64_t, std::string>> cakajuce;
    std::optional<std::string> koniec;
};

// The watchers of each live game on this server, by the game's id.
struct Vysielac {
    std::mutex m;
    std::map<int64_t, std::vector<std::shared_ptr<Divak>>> divaci;
    std::map<int64_t, std::string> listky; // each watched game's ticket, never published
    // Keeps `d` for game `id`'s lines: what comes is held until `zacni`.
    void pridaj(int64_t id, const std::shared_ptr<Divak> &d);
    // Sends `d` the lines `riadky`, the game's as read after `pridaj`, from
    // byte `od` (where a watcher that reconnects stopped), then what came
    // meanwhile beyond them.
    void zacni(const std::shared_ptr<Divak> &d, const std::string &riadky, int64_t od);
    // Lines of game `id` from byte `od`, to every watcher of it.
    void posli(int64_t id, int64_t od, const std::string &nove);
    // The game's end (an event's data), to every watcher of it; they go.
    void skonci(int64_t id, const std::string &koniec);
    size_t pocet(int64_t id);
    // Game `id` is played for ticket `listok`; the watched games and their
    // tickets, to be looked at now and then.
    void listok(int64_t id, const std::string &listok);
    std::vector<std::pair<int64_t, std::string>> sledovane();
};

// Server-Sent Events: the recording's bytes `riadky` (whole lines) from
// byte `od`, each line one data line, and the game's end.
std::string udalost_riadkov(int64_t od, const std::string &riadky);
std::string udalost_konca(const std::string &data);
