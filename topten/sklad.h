// SPDX-License-Identifier: MIT
// The top-ten table's file, shared by every copy of the game that plays with
// it: read under a shared lock, updated under an exclusive one.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "topten/zaznam.h"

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
    std::function<int(int)> close;
};

// The real ones.
Volania systemove();

struct Subor {
    std::string cesta = "./desat.txt";
    // Opened beforehand (by a copy that dropped the rights it opened it
    // with); -1: opened by `cesta` when needed. Never closed by the store.
    int fd = -1;
    // Read only: never created, locked for writing or written.
    bool len_citat = false;
    // The errno that forbade writing `fd`, opened only for reading.
    int zakazany_zapis = 0;
    // Seconds to wait for another game's lock; below 0, as long as it
    // takes: a finished journey is never thrown away for a busy disk.
    double cakanie = -1;
    double ohlas = 1.5; // a wait this long is told the person, once
    // A line for the person running the program while the game waits.
    std::function<void(const std::string &)> oznam;
    Volania sys = systemove();
};

struct Nacitanie {
    bool ok = false; // false: neither readable nor creatable
    bool chyba_zatvorenia = false;
    bool novy = false;      // missing, to be created with the first save
    bool bez_zamku = false; // read although it could not be locked
    Tabulka t;
    std::string chyba; // for standard error: "./desat.txt: Permission denied"
};

// The table as it is on disk now, or the default one for a missing file
// that may be created.
Nacitanie nacitaj(const Subor &s);

// Under the exclusive lock: reads the table afresh, lets `zmen` change it,
// and writes it when `zmen` says it changed or the file is new. `t` is the
// fresh table after `zmen`, or untouched when the fresh read failed.
// Returns the reason of a failure, or an empty string once the new table
// is durable. On any failure the file keeps its old bytes.
std::string uprav(const Subor &s, Tabulka &t, const std::function<bool(Tabulka &)> &zmen);

// The reason the table's folder is not a folder one can use, or an empty
// string: told before a game is played for nothing.
std::string adresar_tabulky(const Subor &s);
