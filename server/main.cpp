// SPDX-License-Identifier: MIT
// vandrola-server: the world top ten, which ranks only what a replay of
// the game's own code proves. Parse, open, serve.
#include "konzola/hlasky.h"
#include "server/beh.h"

int main(int argc, char *argv[]) {
    hovor(jazyk_hlasok()); // its lines as gettext's variables ask; its answers as ever
    return beh_servera(argc, argv);
}
