// SPDX-License-Identifier: MIT
// The one dispatch: what the options ask for, played on the console and the
// table store an entry point wired.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/volby.h"
#include "game/hra.h"

// Where text for the person running the program goes (standard error).
using Hlas = std::function<void(const std::string &)>;

// Adds bytes to a file; false when they could not be written (errno).
using Zapisovac = std::function<bool(const std::string &)>;

// Where a game played for the world waits, with its ticket, until the
// world has taken it: readable by its player alone, as the ticket is the
// game's secret.
struct Odklad {
    // Keeps `hra` (the recording, then its ticket's line); returns where
    // (for the player), or an empty string and why not in `chyba`.
    std::function<std::string(const std::string &hra, std::string &chyba)> uloz;
    // Removes what `uloz` kept at `kde` (or a kept game's file the player
    // named), once the world has it.
    std::function<void(const std::string &kde)> zmaz;
    // A world game's ticket kept while it is played (by its seed, readable
    // by the player alone), so that its recording can be played on for the
    // same ticket; read back, none when there is none; and given up.
    std::function<std::string(uint32_t seed, const std::string &listok)> drz;
    std::function<std::optional<std::string>(uint32_t seed)> listok;
    std::function<void(uint32_t seed)> pusti;
    // The player's key for the server at `url`, kept for its origin alone
    // (cli/kluc.h) beside the games: the one kept, or when none is, a new
    // one of the system's random bytes if `urob`, else empty; on a failure
    // empty, and why in `chyba`. And `kluc` kept in place of any other for
    // that origin: why not, or an empty string. None where the platform
    // keeps keys of its own.
    std::function<std::string(const std::string &url, bool urob, std::string &chyba)> kluc;
    std::function<std::string(const std::string &url, const std::string &kluc)> vloz_kluc;
};

// The world's table on a score server, as a platform reaches it.
// A game being played, as the server lists it.
struct ZivaHra {
    long long id = 0, den = 0, ostava = 0, divaci = 0;
};

// The world's table at a score server, as the game plays for it: one
// implementation talks to the server (svet/), one stands in where the
// world's client could not be had, telling why (posix/).
class Svet {
  public:
    virtual ~Svet() = default;
    // A new game from the server (with `denna`, the day's journey, for
    // the day's own table): its seed into `seed`; or why there is none.
    virtual std::string novy(uint32_t &seed, bool denna) = 0;
    // The world's top ten as a store, to which a finished journey is handed
    // by its recording so far (`nahravka`). A failure is kept for `chyba`,
    // and the platform's own table stands in.
    virtual Sklad sklad(std::function<std::string()> nahravka) = 0;
    virtual std::string chyba() const = 0; // the first failure, or empty
    // Where the finished journey is kept because the world has not taken it
    // (empty: nothing is), and until when its ticket counts (Unix seconds,
    // 0: unknown); why it could not be kept, if it could not.
    virtual std::string odlozena() const = 0;
    virtual long long plati_do() const = 0;
    virtual std::string chyba_odkladu() const = 0;
    // A kept game handed over again by its ticket: why the world did not
    // take it, or an empty string, the world top ten then in `t` (when it
    // could be read) and its rank beyond the ten in `miesto`.
    virtual std::string odovzdaj(const std::string &nahravka, const std::string &listok,
                                 std::optional<Tabulka> &t, std::optional<Miesto> &miesto) = 0;
    // The journey watched live: each line of its recording as it is written,
    // and one batch of what is new sent to the server (called from beside
    // the game, a second apart; silent, whatever fails): false once nothing
    // more will be sent, at once where the platform sends the batches itself.
    virtual void riadok(const std::string &riadok) = 0;
    virtual bool posli_zive() = 0;
    // The same batch where the platform sends it itself: the request to
    // make (its path, the ticket it is sent for, its body), false when none
    // is due; and its answer handed back, false once nothing more will be.
    virtual bool davka(std::string &cesta, std::string &listok, std::string &telo) = 0;
    virtual bool prijata(int kod, const std::string &telo) = 0;
    // The game's ticket (empty: none was had); and a game played on for a
    // ticket had before, in place of `novy`: its recording so far, whose
    // lines go to the server again (it takes only what it lacks).
    virtual std::string listok() const = 0;
    // The day of a day's journey ("YYYY-MM-DD", whose table it is played
    // for), had with its ticket or played on with it; empty: the world's.
    virtual void pokracuj(const std::string &listok, const std::string &nahravka,
                          const std::string &den) = 0;
    virtual std::string den() const = 0;
    // The games being played now, into `hry`; or why they could not be had.
    virtual std::string zive(std::vector<ZivaHra> &hry) = 0;
    // One followed: each call waits for the next lines of its recording
    // (the game so far first) and returns true, or false at its end, with
    // the end's data in `koniec` (the result as JSON), or, when the server
    // was lost or refused it (or the platform can't follow a stream), why
    // in `chyba`.
    using Sledovanie =
        std::function<bool(std::string &riadky, std::string &koniec, std::string &chyba)>;
    virtual Sledovanie sleduj(long long id) = 0;
    // The recording of a result of the world top ten, the next of them at
    // each call; or why there is none.
    virtual std::string z_desiatky(std::string &nahravka) = 0;
};

// A world that can't be had, `preco` saying why to each request and
// `chyba` at the end; the game plays on offline on `zaloha`. A test's world
// that answers one call is this with that call of its own.
class Nedostupny : public Svet {
    std::string preco, chyba_;
    Sklad zaloha;

  public:
    Nedostupny(std::string preco, std::string chyba, Sklad zaloha);
    std::string novy(uint32_t &seed, bool denna) override;
    Sklad sklad(std::function<std::string()> nahravka) override;
    std::string chyba() const override;
    std::string odlozena() const override { return {}; }
    long long plati_do() const override { return 0; }
    std::string chyba_odkladu() const override { return {}; }
    std::string odovzdaj(const std::string &nahravka, const std::string &listok,
                         std::optional<Tabulka> &t, std::optional<Miesto> &miesto) override;
    void riadok(const std::string &) override {}
    bool posli_zive() override { return false; }
    bool davka(std::string &, std::string &, std::string &) override { return false; }
    bool prijata(int, const std::string &) override { return false; }
    std::string listok() const override { return {}; }
    void pokracuj(const std::string &, const std::string &, const std::string &) override {}
    std::string den() const override { return {}; }
    std::string zive(std::vector<ZivaHra> &hry) override;
    Sledovanie sleduj(long long id) override;
    std::string z_desiatky(std::string &) override { return preco; }
};
std::shared_ptr<Svet> nedostupny(std::string preco, std::string chyba, Sklad zaloha);

// What a platform gives beyond the console and the store: time, the files
// of recordings, and the world. One implementation a platform (POSIX, the
// page).
class Sluzby {
  public:
    virtual ~Sluzby() = default;
    virtual int64_t ms() const = 0;         // a steady clock, in milliseconds
    virtual void spi(int64_t ms) const = 0; // sleeps that many milliseconds
    // The bytes of the recording at `cesta` into `data`, at most
    // `najviac_nahravky` of them; returns why not, or an empty string.
    virtual std::string nacitaj(const std::string &cesta, std::string &data) const = 0;
    // A new file at `cesta` (an old one is emptied) and how to add to it;
    // returns why not, or an empty string.
    virtual std::string vytvor(const std::string &cesta, Zapisovac &zapis) const = 0;
    // The file at `cesta` added to after its first `nechaj` bytes (the rest
    // cut off); returns why not, or an empty string.
    virtual std::string pokracuj(const std::string &cesta, size_t nechaj,
                                 Zapisovac &zapis) const = 0;
    // Shows a replay's answers as a terminal echoes typed ones; nothing
    // where nothing would (off a terminal, where the output is the game's
    // alone).
    virtual void ozvena(const std::string &bajty) const = 0;
    // The world's table at the server `url`, the platform's `zaloha` standing
    // in for it; none where this build has no network client.
    virtual std::shared_ptr<Svet> svet(const std::string &url, Sklad zaloha) const = 0;
    // Where the platform keeps world games not yet taken.
    virtual const Odklad &odklad() const = 0;
    // The journey reached its end: a game the platform keeps to be played
    // on is kept no more (nothing where the recording's file is all it keeps).
    virtual void dohrana() const = 0;
};

// Runs the mode the options ask for: the game (recorded with --record),
// a replay, the table alone, the help (naming `predvolena`, the default
// table), the version, or the message of bad usage. The entry point has
// wired `h`'s console, store and clock; a --seed replaces the clock.
// Returns the exit status: 0; 1 for a failure told on `hlas` (the table's
// store, a recording, a read error of the input, output lost by a mode that
// only prints); 2 for bad usage.
int beh(Hra &h, const Volby &v, const std::string &predvolena, const Sluzby &sluzby,
        const Hlas &hlas);
