// SPDX-License-Identifier: MIT
// The scripted player's input for the game of a seed, for the page's test
// against a server, which learns the seed only once the page has its ticket.
//
//   vandrola_hrac SEED [NAME [LANGUAGE]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/spolocne/hrac.h"

int main(int argc, char *argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vandrola_hrac SEED [NAME [LANGUAGE]]\n");
        return 2;
    }
    const Jazyk *j = argc > 3 ? jazyk(argv[3]) : &slovencina;
    if (!j) {
        std::fprintf(stderr, "vandrola_hrac: no language %s\n", argv[3]);
        return 2;
    }
    const Nahrata n = nahraj_hru(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)),
                                 argc > 2 ? argv[2] : "Automat", *j);
    std::fwrite(n.vstup.data(), 1, n.vstup.size(), stdout);
    return 0;
}
