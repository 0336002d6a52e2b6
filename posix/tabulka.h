// SPDX-License-Identifier: MIT
// The top-ten table's file, shared by every copy of the game that plays with
// it: read under a shared lock, updated under an exclusive one. Before a
// game it tells a missing table's folder that is no folder, or one a new
// table could not be made in.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "topten/sklad.h"

// The system calls of the store, so that a test can fail or stop any one of
// them. Each behaves as its namesake, errno included; `readlink` reads the
// link that an O_PATH descriptor holds.
struct Volania {
    std::function<int(int, const char *, int, mode_t)> openat;
    std::function<int(int, struct stat *)> fstat;
    std::function<int(int, const char *, struct stat *, int)> fstatat;
    std::function<ssize_t(int, char *, size_t)> readlink;
    std::function<ssize_t(int, void *, size_t, off_t)> pread;
    std::function<ssize_t(int, const void *, size_t, off_t)> pwrite;
    std::function<int(int, off_t)> ftruncate;
    std::function<int(int)> fsync;
    std::function<int(int, int)> flock;
    std::function<int(int, const char *, int, const char *, int)> linkat;
    std::function<int(int, const char *, int)> unlinkat;
    std::function<int(int, const char *, int, int)> faccessat;
    std::function<int(int)> close;
};

// The real ones.
Volania systemove();

struct Subor {
    std::string cesta = "./desat.txt";
    // Opened beforehand (by a copy that dropped the rights it opened it
    // with); -1: opened by `cesta` when needed. Never closed by the store.
    int fd = -1;
    // The errno that forbade writing `fd`, opened only for reading.
    int zakazany_zapis = 0;
    // Seconds to wait for another game's lock; below 0, as long as it
    // takes: a finished journey is never thrown away for a busy disk.
    double cakanie = -1;
    double ohlas = 1.5; // a wait this long is told the person, once
    // Seconds the lock's holder may be seen stopped before the wait ends
    // (nothing saved); below 0: waited on all the same.
    double stopnuty = 10;
    // A line for the person running the program while the game waits.
    std::function<void(const std::string &)> hlas;
    Volania sys = systemove();
};

// The table's file as a store of the game's.
Sklad suborovy(const Subor &s);

// A file of the player's own at `cesta` to write afresh (a recording, a
// cast), opened as the table is: through the player's own symbolic links
// alone, the last name never followed otherwise, a regular file of the
// player's only, never blocking (a FIFO is refused), created with the
// player's umask. Its descriptor, emptied beyond its first `nechaj` bytes
// and at its end; or -1, and why not in `chyba`.
int vlastny(const std::string &cesta, std::string &chyba, const Volania &sys = systemove(),
            off_t nechaj = 0);
