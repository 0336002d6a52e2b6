// SPDX-License-Identifier: MIT
// The server as a process: its memory and signals set up before any thread
// starts, then the API served on the options' address until SIGTERM or
// SIGINT, with expired tickets removed beside it.
#pragma once

#include <signal.h>

#include "server/databaza.h"
#include "server/volby.h"

// Memory kept for the next request, and SIGTERM and SIGINT held for the
// thread that waits for them: before the database starts threads of its own.
sigset_t priprav_proces();

// Serves `d` as the options say; the exit status (0 once stopped, 1 when it
// could not listen or stopped serving).
int sluz(const VolbyServera &v, std::shared_ptr<Databaza> d, const sigset_t &signaly);

// The whole program for `argc`/`argv`: the help, the version or the message
// of bad usage, or the database opened and served. The exit status: 0, 1
// for a failure, 2 for bad usage.
int beh_servera(int argc, char *argv[]);
