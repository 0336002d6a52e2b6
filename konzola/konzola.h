// SPDX-License-Identifier: MIT
// The console: every text goes out through here and every answer comes in
// through here, so that all prompts behave alike, quirks included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "konzola/jazyk.h"

struct Konzola {
    // Delivers up to n bytes of input, blocking like a terminal; 0 is the
    // end of input, below 0 a read error (errno).
    std::function<long(char *, size_t)> citaj;
    // Takes output bytes; false when they could not be written (errno).
    std::function<bool(const char *, size_t)> zapis;
    bool terminal = false; // clear the screen with escape codes, not a form feed
    bool nemy = false;     // nothing is shown: a game replayed for its verdict alone
    bool dosiel = false;   // the input has ended: every read gives EOF from now on
    int chyba_vstupu = 0;  // the errno that ended the input, 0: its end
    int chyba_vystupu = 0; // the errno of the first output lost, 0: none

    std::string von;                  // output not yet written
    std::string vstup;                // input received and not yet read
    size_t poz = 0;                   // next byte of `vstup`
    long long zapisy = 0;             // calls of `zapis`, one per wait at most
    const Jazyk *jazyk = &slovencina; // what the game's texts are shown in
};

// A text of the game, and one printed with a format: each an original, shown
// in the console's language.
void text(Konzola &k, const char *s);
void pis(Konzola &k, const char *format, ...) __attribute__((format(printf, 2, 3)));
// One that counts `n` things, with its original singular and plural (the
// same where Slovak says it one way for any count).
void pis_n(Konzola &k, long long n, const char *format, const char *mnozne, ...)
    __attribute__((format(printf, 3, 5))) __attribute__((format(printf, 4, 5)));
// Bytes of no language: line ends, terminal codes, names.
void surovo(Konzola &k, std::string_view s);
// How a terminal is told to clear its screen and home its cursor.
inline constexpr char kody_zmazania[] = "\x1b[H\x1b[2J";
void zmaz(Konzola &k);
// Writes what is held back; done by itself before every wait for input.
void vyprazdni(Konzola &k);

// The next input byte, 0..255, or EOF once the input has ended. Whoever
// reads looks at `dosiel` before doing more: the game stops at the wait its
// input ended at, and nothing of it happens after.
int znak(Konzola &k);
// Puts a byte back in front of the pending input; EOF puts nothing back.
void vrat(Konzola &k, int c);
// Drops the rest of the line, or waits for Enter when nothing is pending.
void freebuff(Konzola &k);
// A decimal integer with optional sign after white space (line ends
// included), saturated to lo..hi; none when no digit follows the sign.
// The byte that ended it stays pending.
std::optional<long> cislo(Konzola &k, long lo, long hi);

// Whether `c` answers yes, in the console's language.
inline bool ano(const Konzola &k, int c) {
    return je_pismeno(c, k.jazyk->pismena.ano);
}

// The word for hour after a count: in Slovak "hodinu", "hodiny" or "hodín".
const char *cas(const Konzola &k, int pocet);

// Bytes from elsewhere (a recording, a server, a client) as they may reach
// a terminal or a log line. The length of the well-formed UTF-8 sequence at
// `s[i]` (1 for ASCII), or 0 where none starts.
size_t utf8(std::string_view s, size_t i);
// As a terminal's echo shows typed bytes: a C0 control as ^X (a line end
// and a tab as they are), DEL as ^?, a C1 control and malformed UTF-8 as
// '?'. Nothing in it can act on the terminal it is written to.
std::string ozvena(std::string_view b);
// Every control (C0 including line ends, DEL, C1) and malformed UTF-8 as
// '?': one line that steers nothing.
std::string bez_riadiacich(std::string_view b);
