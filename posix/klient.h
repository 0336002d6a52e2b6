// SPDX-License-Identifier: MIT
// The world's client, in a shared object of the game's own that the game
// loads only when it plays for a score server: an offline game (and a
// setgid copy before it drops its group) maps none of the network's code.
#pragma once

#include <string>

#include "cli/beh.h"

// The one entry the shared object exports, by this name: the world at the
// server `url` into `von`, `zaloha` and `odklad` standing in as
// `Sluzby::svet` says, its messages in `hlasky` (as `hovor` takes it: the
// object keeps a language of messages of its own). False when the object
// is not of this game's version (`verzia`): what crosses between them is
// C++ of one build.
#define VANDROLA_KLIENT_VSTUP "vandrola_klient_2"
using KlientVstup = bool (*)(const char *verzia, const std::string &url, const Sklad &zaloha,
                             const Odklad &odklad, const Jazyk *hlasky,
                             std::shared_ptr<Svet> &von);
