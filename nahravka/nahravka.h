// SPDX-License-Identifier: MIT
// Recordings of games. The game is deterministic: its seed and the bytes
// typed decide every byte it shows, so a recording holds just those, with
// the time each read brought its bytes, and the table the end of the game
// read, so that a replay shows the same end.
//
// The format, version 1: text, one record a line, each line ended by "\n";
// written a line at a time as the game goes, so a recording cut anywhere
// (a game killed, Ctrl-C) replays up to its last complete line.
//
//   vandrola-nahravka 1          the format's name and version
//   seed N                       the seed the game took (0..4294967295)
//   terminal 0|1                 whether it was played on a terminal; a
//                                replay clears the screen as its own output
//                                wants, as any game does
//   pravidla N                   the version of the game's rules it was
//                                played by (a recording without the line is
//                                of version 1); a build plays only the rules
//                                it knows, and refuses others with the reason
//   jazyk CODE                   the language it was played in (none:
//                                Slovak), which gives its prompts' letters;
//                                a language this build lacks is refused
//   v MS HEX                     one read of input: milliseconds since the
//                                start, the bytes as lowercase hex
//   t HEX | t nova | t chyba TEXT
//                                what the end of the game read: the 150
//                                bytes of the table, no table yet, or why
//                                it could not be read
//   u HEX                        the table afresh, as the save began from it
//   z TEXT                       why the save failed (none: it was saved)
//   l HEX                        the ticket of a game played for the world,
//                                only in a game kept, readable by its player
//                                alone, until the world has taken it; never
//                                sent or published as part of the recording
//
// The first three lines (and the rules' and the language's, in that order,
// where they are) are the header; a later version keeps reading version 1
// as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/hra.h"

constexpr int verzia_nahravky = 1;
// The version of the rules this build plays: every draw of chance, every
// text and every sum of the game. A fault mended in any of them is a new
// version, so that a stored result is never replayed by other rules.
constexpr int verzia_pravidiel = 1;
// A recording file larger than this is refused unread.
constexpr size_t najviac_nahravky = 16 << 20;

struct Vstup {
    int64_t ms; // since the start of the game
    std::string bajty;
};

struct Nahravka {
    long long seed = 0;
    bool terminal = false;
    std::optional<long long> pravidla; // its "pravidla" line, if it has one
    std::optional<std::string> jazyk;  // its "jazyk" line's code, if it has one
    std::vector<Vstup> vstupy;
    // What the end read: nothing (it was not reached), a table, no table
    // yet, or a failure (its reason in `tabulka`).
    enum class Tab { ziadna, nacitana, nova, chyba } tab = Tab::ziadna;
    std::string tabulka;                 // the 150 bytes, or the reason
    std::optional<std::string> cerstva;  // the 150 bytes the save began from
    std::optional<std::string> ulozenie; // why the save failed
    bool odrezana = false;               // its last line was cut short, and left out
    std::optional<std::string> listok;   // a kept game's ticket
};

// A reason in a `t chyba` or `z` line is at most this long: a path and why.
constexpr size_t najviac_dovodu = 8192;

// The recording written afresh, every record in its one form (the header,
// the reads, and what the end read and saved), nothing else: no ticket.
std::string kanonicka(const Nahravka &n);

// A recording read from its bytes, or why they are not one.
struct Citanie {
    std::optional<Nahravka> n;
    std::string chyba;
};
Citanie precitaj(std::string_view data);

// A recording read as it comes, a part of whole lines at a time: what it
// holds so far, how many lines, and why they are not one.
struct Citac {
    Nahravka n;
    size_t riadkov = 0;
    std::string chyba;
};
// Whole lines more of it (each ended by its line end, the last one's may be
// left off); false once they make it none, `chyba` saying why.
bool citaj_dalej(Citac &c, std::string_view riadky);

// The lines of a recording, each ended by its line end.
// With this build's rules, in `j` (a Slovak game's header names none).
std::string hlavicka(long long seed, bool terminal, const Jazyk &j = slovencina);
std::string hlavicka(long long seed, bool terminal, std::optional<long long> pravidla,
                     const std::optional<std::string> &jazyk = std::nullopt);
// The language a recording was played in.
const Jazyk &jazyk_nahravky(const Nahravka &n);
std::string riadok_vstupu(int64_t ms, std::string_view bajty);

// Where the lines go, one call a line.
using Zapis = std::function<void(const std::string &)>;

// Records every read of `k`, timed by `ms`, as it comes.
void nahravaj(Konzola &k, std::function<int64_t()> ms, Zapis zapis);
// Records what the end of the game reads from `s` and how its save ends.
Sklad nahravany(Sklad s, Zapis zapis);

// Recorded reads handed to a game as it asks: the next one's bytes into
// `b` (at most `kolko`; a read longer than the game asks for goes over in
// parts, `pred` called before its first); 0 once none is left.
struct Citania {
    std::vector<Vstup> vstupy;
    size_t dalsi = 0, odovzdane = 0; // the next read, and of its bytes handed over
    long daj(char *b, size_t kolko, const std::function<void(const Vstup &)> &pred);
    bool minute() const { return dalsi >= vstupy.size(); }
};

// Plays `n`'s input into `k`, one recorded read at a time; `pred` is
// called with each before it is handed over (to keep the pace, to echo it).
// Past the last one the input ends.
void prehravaj(Konzola &k, const Nahravka &n, std::function<void(const Vstup &)> pred);
// The table as the recorded game's end found it, kept in memory: a replay
// never creates, locks or writes a file, and its save ends as it ended.
Sklad prehravany(const Nahravka &n);

// The verification core: the journey of `seed` (the generator's 32-bit
// state, as --seed gives it) played on `vstup` in
// memory, with no file, clock or terminal, on a new (default) table.
// Bounded: input beyond `strop_bajtov` is refused unplayed, and a game
// still going after `strop_dni` days is stopped.
constexpr size_t strop_bajtov = 1 << 20;
constexpr int64_t strop_dni = 100000;
struct Overenie {
    enum class Ako { dohrana, basa, vstup, strop } ako = Ako::vstup;
    int64_t dni = 0;                 // the days of the verdict, or of the journey so far
    int64_t ostava = 0;              // the kilometres still to go
    int64_t penazi = 0;              // the money of the verdict, after the bet
    std::optional<std::string> meno; // the name typed, code page 852
    std::string chyba;               // for `strop`: which bound was passed
};
Overenie over(long long seed, std::string_view vstup, const Jazyk &j = slovencina);

// Where the verification of a game still being played stands: the game as
// it was before the last part of a day its input so far reached (none yet
// before the first day), with the input handed to it by then. Given again
// with more input of the same game, the replay goes on from there instead
// of the first byte, with the same verdict as a replay of the whole: a read
// cut by the input's end is never kept, as more input would make it longer.
struct Postup {
    bool ma = false;
    Stav s;
    Den d;
    Cast cast = Cast::rano;
    uint32_t nahoda = 0;  // the generator's state
    std::string cakajuce; // read by the console, not yet by the game
    size_t poz = 0;       // of the input, handed to the console by then
    const Jazyk *jazyk = &slovencina; // what its letters were read by: another goes from the start
};
Overenie over(long long seed, std::string_view vstup, Postup &p, const Jazyk &j = slovencina);

// A journey day by day as its replay shows each day's start: the day, the
// kilometres still to go and the money held; and what befell the player
// during that day, in order. Within the verification's bounds.
struct DenCesty {
    int64_t den = 0, ostava = 0, penazi = 0;
    std::vector<Udalost> udalosti;
};
std::vector<DenCesty> cesta(long long seed, std::string_view vstup,
                            const Jazyk &j = slovencina);

// asciicast v2, as terminal-recording players read it: the header (80x25,
// the game's title) and one output event at `sekundy`. A line end goes out
// as a terminal's output processing sends it (CR LF); bytes that are not
// UTF-8 become U+FFFD, as the format's JSON must be UTF-8.
std::string cast_hlavicka();
std::string cast_udalost(double sekundy, std::string_view data);
