// SPDX-License-Identifier: MIT
// The built program as a process: its input through a pipe the test owns,
// its output and errors read back, every wait bounded.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Spustenie {
    std::vector<std::string> argv;       // the whole command, program first
    std::string adresar = ".";           // where it runs
    std::vector<std::string> prostredie; // NAME=value added to the environment
    std::optional<long long> cas;        // the clock fixed by the preloaded library
    std::vector<std::string> preload;    // further libraries to preload
    std::function<void()> dieta;         // run in the child just before exec
};

struct Skoncenie {
    std::string von, chyby;
    bool skoncil = false; // exited by itself within the limit
    int status = -1;      // its exit status
    int signal = 0;       // the signal that ended it
};

struct Proces {
    pid_t pid = -1;
    int dnu = -1, von = -1, chyby = -1;
    std::string vystup, chybovy;
    bool pomaly = false; // read a little at a time, slower than the game writes

    explicit Proces(const Spustenie &s);
    ~Proces();
    Proces(const Proces &) = delete;
    Proces &operator=(const Proces &) = delete;

    void pis(const std::string &data);
    void zavri();
    // Reads output (or, `v_chybach`, errors) until it contains `text`; false
    // after `limit` seconds.
    bool cakaj(const std::string &text, double limit = 10, bool v_chybach = false);
    // Closes input, waits for the end (killing it after `limit` seconds).
    Skoncenie dokonci(double limit = 10);
};

// Runs to the end with `vstup` as all of its input.
Skoncenie spusti(const Spustenie &s, const std::string &vstup, double limit = 10);

// Runs to the end on a pseudo-terminal of 80x25 as its input and output
// (stderr still a pipe): what the terminal received. `pisar`, if any, is
// asked now and then with the output so far for what to type next.
using Pisar = std::function<std::string(const std::string &von)>;
Skoncenie na_terminale(const Spustenie &s, double limit = 10, const Pisar &pisar = {});

// A socket listening on 127.0.0.1 at a free port, for a test that plays a
// server by hand: its descriptor (-1 on failure), and the port in `port`.
int pocuvaj(int &port);

// The network's code a running process maps: the world's client, TLS,
// the HTTP library, each found once, by its file's name.
std::vector<std::string> siet_v_pamati(pid_t pid);

// The program, the library that fixes its clock.
extern const std::string PROGRAM;
extern const std::string PEVNY;
