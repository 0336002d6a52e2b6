// SPDX-License-Identifier: MIT
#include "posix/zapoj.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "posix/systemova.h"

void na_stderr(const std::string &text) {
    std::fputs(text.c_str(), stderr);
}

void zapoj(Hra &h, Subor s) {
    systemova(h.k, STDIN_FILENO, STDOUT_FILENO);
    h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    s.oznam = [](const std::string &t) { na_stderr("vandrola: " + t + "\n"); };
    h.sklad = suborovy(s);
    ::signal(SIGXFSZ, SIG_IGN);
}
