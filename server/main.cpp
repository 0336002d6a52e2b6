// SPDX-License-Identifier: MIT
// vandrola-server: the world top ten, which ranks only what a replay of
// the game's own code proves. Parse, open, serve.
#include "server/beh.h"

int main(int argc, char *argv[]) {
    return beh_servera(argc, argv);
}
