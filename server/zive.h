// SPDX-License-Identifier: MIT
// Games in progress, with no HTTP in it: a batch of a live game's lines
// taken once, at the offset it names, and nothing else, its replay going on
// from where this server's replay of the game stood (`Overene`); and the
// watchers of each game on this server, who get every line added after
// what they were sent, without ever holding the player up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/databaza.h"
#include "server/http.h"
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

// Where this server's replay of each live game stands, by its ticket: its
// lines read so far (the header, and the last read for the next one's
// time), its input, the core's place in it, and the bytes of lines it
// covers; so that a batch costs the bytes it adds. A game not held here
// (added to through another server, or let go) is read from the database
// from where it stands here, or whole. Held within a bound in all, the
// longest unused let go first.
struct Overene {
    struct Hra {
        Citac c; // its reads but the last are let go
        std::string vstup;
        Postup p;
        int64_t dlzka = 0, citani = 0;
        size_t bajtov() const;
    };
    // The game's state taken out (none when not held), to be put back by
    // `vrat` once what it covers is in the database; while it is out, a
    // batch of the same game elsewhere reads it afresh.
    std::optional<Hra> vezmi(const std::string &listok);
    void vrat(const std::string &listok, Hra h);
    void zabudni(const std::string &listok);
    size_t najviac = 64 << 20;

  private:
    std::mutex m;
    std::list<std::pair<std::string, Hra>> poradie; // the last used first
    std::unordered_map<std::string, std::list<std::pair<std::string, Hra>>::iterator> hry;
    size_t bajtov = 0;
};

// `riadky` (whole lines) at byte `od` of the ticket's live game: taken
// once (a batch sent again, or one overlapping what the game holds with the
// same bytes, adds only what is new), a gap or other bytes where the game
// has some refused. The lines so far must be a recording's header and
// reads of the ticket's game, within the bounds of a body and of the
// core's input; they are replayed by `overuj` to tell how far the journey
// is, going on from where `overene` has it. A new game from `adresa` is
// refused while it has `z_adresy` in progress (0: any number).
Pripisane pripis(const Databaza &db, const std::string &listok, int64_t od,
                 const std::string &riadky, int64_t teraz, const Overovac &overuj,
                 const std::string &adresa, int64_t z_adresy, Overene &overene);
// The same with nothing held from one batch to the next.
Pripisane pripis(const Databaza &db, const std::string &listok, int64_t od,
                 const std::string &riadky, int64_t teraz, const Overovac &overuj,
                 const std::string &adresa, int64_t z_adresy);

// A watcher: its stream, and how far into the recording it has been sent
// (-1: not begun; `od`: where it asked to begin).
struct Divak {
    Prud p;
    int64_t od = 0, poslane = -1;
};

// The watchers of each live game on this server, by the game's id, and for
// each game one copy of what they are sent: its recording's lines so far
// in pieces of a bounded size, each with its event made once, shared by
// every watcher's queue. Kept while the game has watchers, and a minute
// after (so that a crowd opening an ended game reads it once), as long as
// the games no one watches hold no more than a bound in all: anyone may
// open any game, ended ones too.
struct Vysielac {
    struct Diel {
        int64_t od = 0;
        Kus riadky, udalost;
    };
    struct Hra {
        std::vector<Diel> diely; // the lines from byte 0, in order
        int64_t dlzka = 0;
        size_t bajtov = 0; // what its pieces hold
        std::vector<std::shared_ptr<Divak>> divaci;
        std::string listok; // never published
        Kus koniec;         // its end's event, once it has ended
        std::chrono::steady_clock::time_point naposledy;
        bool cita = false; // a watcher is reading what it lacks from the database
        // Batches that came during that read beyond what is held here: the
        // read may have begun before they were stored, so they wait for it.
        std::vector<std::pair<int64_t, std::string>> cakaju;
    };
    std::mutex m;
    std::condition_variable precitane;
    std::map<int64_t, Hra> hry;
    size_t najviac_nesledovanych = 64 << 20; // bytes of games no one watches
    // Keeps `d` for game `id`: the bytes of it held here, from which the
    // database is to be read, then `precital` said; or -1 when the game has
    // ended here and `d` was sent it whole. One watcher of a game reads at
    // a time: a crowd that comes at once reads it once, not each.
    int64_t pridaj(int64_t id, const std::shared_ptr<Divak> &d);
    void precital(int64_t id);
    // The lines `riadky` of game `id` (played for `listok`) from byte `od`,
    // as read after `pridaj`; `d` is sent what it lacks, from where it asked.
    void zacni(int64_t id, const std::shared_ptr<Divak> &d, const std::string &listok, int64_t od,
               const std::string &riadky);
    // Lines of game `id` from byte `od`, to every watcher of it (held for
    // the read under way when they lie beyond what is held).
    void posli(int64_t id, int64_t od, const std::string &nove);
    // The game's end (an event's data), to every watcher of it, after what
    // its recording as it ended (`nahravka`, when it is known) adds to what
    // they have; they go.
    void skonci(int64_t id, const std::optional<std::string> &nahravka, const std::string &koniec);
    // The bytes of game `id` held here (0 when none).
    int64_t dlzka(int64_t id);
    // Watchers whose stream is still open.
    size_t pocet(int64_t id);
    // The watched games that have not ended, with their tickets, to be
    // looked at now and then; and the games watched no more let go.
    std::vector<std::pair<int64_t, std::string>> sledovane();
    // With `m` held: the games no one watches let go, the longest unwatched
    // first, while they hold more than `najviac_nesledovanych`.
    void usetri();
};

// News from one server to the others on its database: what happened (`r`
// new lines, `k` the end), who says it (8 hex digits, so that a server
// skips its own), of which game, from which byte. Read back only when
// every field is as a server writes it.
struct Sprava {
    char co = 0;
    std::string kto;
    int64_t id = 0, od = 0;
};
std::string sprava_servera(const Sprava &s);
std::optional<Sprava> sprava_servera(const std::string &s);

// Server-Sent Events: the recording's bytes `riadky` (whole lines) from
// byte `od`, each line one data line, and the game's end.
std::string udalost_riadkov(int64_t od, const std::string &riadky);
std::string udalost_konca(const std::string &data);
