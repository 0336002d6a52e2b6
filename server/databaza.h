// SPDX-License-Identifier: MIT
// Where the score server keeps its tickets and ranked results: a port, with
// three backends (SQLite for one machine, PostgreSQL for servers sharing
// one database, memory for tests) and a decorator that times each call.
// Every call may throw `Vypadok` when the database itself fails; a client is
// then told to come back, never that its request was wrong.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct Vypadok : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The table of every ranking: the world top ten; each day's journey has
// one of its own (server/denne.h).
inline constexpr char tabulka_sveta[] = "svet";

// A game handed out: its unguessable ticket, its seed, until when it counts,
// and the table it is played for; as read, also whether it was played live
// (a live game holds lines of it).
struct Listok {
    std::string id;
    uint32_t seed = 0;
    int64_t plati_do = 0; // Unix seconds
    bool pouzity = false;
    std::string tabulka = tabulka_sveta;
    bool zivy = false;
    std::string vlastnik; // the hash of its player's key; empty: none
};

// A verified result. `meno` is the name as the game keeps it (code page 852).
struct Overeny {
    int64_t id = 0;
    std::string meno;
    int64_t dni = 0, penazi = 0;
    int64_t cas = 0; // when it was accepted, Unix seconds
    std::string nahravka;
    std::string tabulka = tabulka_sveta; // where it is ranked: its ticket's
    // Its owner (its ticket's) and their public id; none for a ticket
    // asked for without a key.
    std::string vlastnik, hrac;
    // Shown without its name (`meno` is then "bez mena"): the name was
    // another key's, or the operator blanked it.
    bool bez_mena = false;
    std::string zlozene; // to store: its name folded, which it may reserve
};

struct Ulozeny {
    int64_t id = 0, miesto = 0;
    bool bez_mena = false; // its name was reserved by another key
};

// An operator's action on the world, and a line of the audit of them: when,
// who (the Unix user), what (the option and its target) and why.
struct Zasah {
    enum class Co { skry, odkry, premenuj, zakaz, odzakaz } co = Co::skry;
    std::string ciel; // a result's id, or a player's public id
    int64_t cas = 0;
    std::string kto, preco;
    std::string opis; // as the audit lists it: "hide 12"
};
// A stored recording as it is to be from now on, the top tens in it (and
// in the result's own, `vlastna`, the name typed) with a hidden or blanked
// name no more; none: left as it is.
using Prepis = std::function<std::optional<std::string>(const std::string &nahravka, bool vlastna)>;
// What the operator named is not in the database.
struct Nezname : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A game in progress, its recording sent as it is played: a public id apart
// from its secret ticket, when it began and was last added to, where the
// journey is as the core reads its lines so far (the day, the kilometres
// left), the bytes it holds, and its lines (from the byte asked for). It
// ends with its ticket: by a result, a refused replay, or the ticket's
// expiry; its lines are then let go (a result's recording is the game's).
struct Ziva {
    int64_t id = 0;
    std::string listok;
    int64_t zaciatok = 0, posledne = 0;
    int64_t den = 0, ostava = 0;
    std::string riadky;
    int64_t dlzka = 0;
};

// A batch of a live game: its lines at byte `od`, where the journey is with
// them (the day, the kilometres left, how many reads the game has had), and
// who sent it (the address as the limits count it).
struct Davka {
    std::string listok;
    int64_t od = 0;
    std::string riadky;
    int64_t den = 0, ostava = 0, citani = 0;
    int64_t teraz = 0;
    std::string adresa;
    std::string tabulka = tabulka_sveta; // its ticket's
};

constexpr char sprava_znova = '*';
// News that a server's commit changed a top ten: the letter, a blank, and
// who says it.
constexpr char sprava_desiatky = 'd';

// Any number of threads may call at once.
class Databaza {
  public:
    virtual ~Databaza() = default;
    // A new ticket; false, and nothing kept, when its table takes one an
    // owner (every table but the world's: a day's), it has an owner, and
    // they hold one of it already.
    virtual bool novy_listok(const Listok &l) const = 0;
    virtual std::optional<Listok> listok(const std::string &id) const = 0;
    // The ticket an owner holds of such a table, if any.
    virtual std::optional<Listok> pokus(const std::string &tabulka,
                                        const std::string &vlastnik) const = 0;
    // A table's own seed (a day's): the one kept, else `navrh`, kept for
    // good; however many servers ask at once, one is kept.
    virtual uint32_t seed_tabulky(const std::string &tabulka, uint32_t navrh) const = 0;
    // The tables named from `predpona` on in which the player `hrac` has a
    // shown result, in no order: the days of a streak.
    virtual std::vector<std::string> tabulky_hraca(const std::string &hrac,
                                                   const std::string &predpona) const = 0;
    // Takes the ticket for good and stores its result, in one transaction:
    // the result's id and its rank then, or none when the ticket was taken
    // meanwhile.
    virtual std::optional<Ulozeny> uloz(const std::string &listok, const Overeny &v) const = 0;
    // Spends a ticket whose replay was refused: it buys no second replay.
    virtual void spotrebuj(const std::string &listok) const = 0;
    // A table's results in the game's order (fewer days, more money, the
    // earlier first), `kolko` of them from the `od`th on (0 is the best);
    // and how many it has. Every ranking, count and list names its table.
    virtual std::vector<Overeny> poradie(const std::string &tabulka, int64_t od,
                                         int64_t kolko) const = 0;
    virtual int64_t pocet(const std::string &tabulka) const = 0;
    virtual std::optional<Overeny> vysledok(int64_t id) const = 0;
    virtual std::optional<Overeny> podany(const std::string &listok) const = 0; // a ticket's result
    // A result's rank in its table, 1 the best.
    virtual int64_t miesto(const Overeny &v) const = 0;
    // A player's results in a table (by the public id), in the game's
    // order, as `poradie`; and how many.
    virtual std::vector<Overeny> hraca(const std::string &tabulka, const std::string &hrac,
                                       int64_t od, int64_t kolko) const = 0;
    virtual int64_t pocet_hraca(const std::string &tabulka, const std::string &hrac) const = 0;
    // Why the owner `vlastnik` may play no more; none: they may.
    virtual std::optional<std::string> zakaz(const std::string &vlastnik) const = 0;
    // An operator's action and its line in the audit, in one transaction;
    // the results stored after a hidden or blanked one (and a blanked one
    // itself) have their recordings passed through `prepis`, made for it
    // (`Overeny` as stored: its name as typed, and whether it was shown).
    // Throws `Nezname` for an unknown target.
    virtual void zasiahni(const Zasah &z,
                          const std::function<Prepis(const Overeny &)> &prepis) const = 0;
    virtual std::vector<Zasah> zasahy() const = 0; // the audit, oldest first
    // Adds a batch's lines to its ticket's live game when it holds exactly
    // `od` bytes (`od` 0 and none yet: a new one), acknowledged once
    // committed: its id, or none when it holds other than `od` bytes.
    virtual std::optional<int64_t> pripis(const Davka &d) const = 0;
    // A live game, by its ticket or its id, with its lines from byte `od`
    // (none past its end).
    virtual std::optional<Ziva> ziva_listka(const std::string &listok, int64_t od) const = 0;
    virtual std::optional<Ziva> ziva(int64_t id, int64_t od) const = 0;
    // A table's games in progress that have had reads (their lines left
    // out), the last added to first, `kolko` from the `od`th on: those whose
    // ticket still counts at `teraz` and holds no result; and how many.
    virtual std::vector<Ziva> zive(const std::string &tabulka, int64_t teraz, int64_t od,
                                   int64_t kolko) const = 0;
    virtual int64_t pocet_zivych(const std::string &tabulka, int64_t teraz) const = 0;
    // Games in progress sent from `adresa`.
    virtual int64_t zive_z_adresy(const std::string &adresa, int64_t teraz) const = 0;
    virtual void zije() const = 0; // throws when the database can't answer
    // News for every server on this database (a live game's new lines, its
    // end), and listening for it until `dost`, from a thread of its own:
    // PostgreSQL's NOTIFY and LISTEN. Where one server is the world there
    // is no one to tell: the news goes nowhere, and listening returns at
    // once. Each time it begins to listen it says `sprava_znova`, for what
    // it may have missed.
    virtual void ohlas(const std::string &sprava) const = 0;
    virtual void pocuvaj(const std::function<void(const std::string &)> &na_spravu,
                         const std::atomic<bool> &dost) const = 0;
    // Removes at most `najviac` tickets that no result holds and that
    // expired before `pred` (Unix seconds), with their live games: how
    // many it removed. The lines of live games whose ticket expired before
    // `dosli` are let go.
    virtual int64_t uprac(int64_t pred, int64_t dosli, int64_t najviac) const = 0;
    // Counts the times the database was found changed by another process
    // (an operator's hand, another program) with no news for it: what is
    // kept of it in memory is then read again.
    virtual uint64_t zmeny_zvonka() const = 0;
};

// The schema version this program writes and reads: its last migration's
// (server/schema.cpp).
int verzia_schemy();

// The backends: SQLite in `cesta`, created when missing (WAL, durable
// commits), its schema brought to this version; throws `Vypadok` when it
// can't be opened or its schema is newer than this program's.
std::shared_ptr<Databaza> sqlite(const std::string &cesta);
// PostgreSQL at `spojenie`, a libpq connection string: any number of servers
// share one database. Connections broken by a restart are made again.
std::shared_ptr<Databaza> postgres(const std::string &spojenie);
// In memory, for tests: the same promises, with no file.
std::shared_ptr<Databaza> pamat();

// The database `db` names: a libpq connection string (postgresql://...), or
// else an SQLite file. Throws `Vypadok` when it can't be opened.
std::shared_ptr<Databaza> otvor(const std::string &db);
bool je_postgres(const std::string &db);

// A consistent copy of the SQLite database in `cesta` (as its last commit
// before the copy began holds it, servers writing to it or not), synced to
// the disk, in `subor`: made beside it, readable by its owner alone, and
// put in its place whole, replacing what was there. Throws `Vypadok` with
// the reason, leaving `subor` as it was.
void zaloha_sqlite(const std::string &cesta, const std::string &subor);

// `d` with each table's top ten (`poradie` from 0, ten or fewer) held in
// memory, kept true by the results stored through it and, where servers
// share the database, by news (`ohlas`, signed `ja`) from the others, each
// of which makes the tens be read again.
std::shared_ptr<Databaza> desiatky(std::shared_ptr<Databaza> d, std::string ja);

// `d` with every call's time told to `cas` (a call that throws too; the
// listening, which lasts as long as the server, excepted).
std::shared_ptr<Databaza> merana(std::shared_ptr<Databaza> d,
                                 std::function<void(double sekundy)> cas);
