// SPDX-License-Identifier: MIT
// Messages for the person running the program (standard error, --help,
// --version): English originals, shown in the language gettext's variables
// ask for. Only those variables are read, never a locale set: the game's
// own texts, numbers and answers are the game's language's alone.
#pragma once

#include <string>

#include "konzola/jazyk.h"

// The catalog gettext would take: LANGUAGE's first language this build has
// (unless the locale is C or POSIX), else the locale's own, from the first
// of LC_ALL, LC_MESSAGES and LANG that is set; none: English. Each may be
// null.
const Jazyk *jazyk_hlasok(const char *language, const char *lc_all, const char *lc_messages,
                          const char *lang);
// The same from the environment.
const Jazyk *jazyk_hlasok();

// The process's language of messages, chosen once at its start; none: English.
void hovor(const Jazyk *j);
const Jazyk *hovori();

// A message's original in the process's language.
const char *hl(const char *s);
// One printed with a format whose directives its translation keeps.
std::string hlaska(const char *format, ...) __attribute__((format(printf, 1, 2)));
