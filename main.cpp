// Wires the real console and clock into the game.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "game/hra.h"

int main() {
    Hra h;
    h.k.citaj = [](char *buf, size_t n) -> size_t {
        for (;;) {
            ssize_t r = ::read(STDIN_FILENO, buf, n);
            if (r < 0 && errno == EINTR) continue;
            return r > 0 ? static_cast<size_t>(r) : 0; // an error ends the input too
        }
    };
    h.k.zapis = [](const char *buf, size_t n) {
        while (n > 0) {
            ssize_t r = ::write(STDOUT_FILENO, buf, n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return; // nobody is reading: the game plays on unseen
            buf += r;
            n -= static_cast<size_t>(r);
        }
    };
    const char *term = std::getenv("TERM");
    h.k.terminal = ::isatty(STDOUT_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
    h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    // A file too big for the limit fails its write instead of killing the game.
    ::signal(SIGXFSZ, SIG_IGN);
    int stav = hraj(h);
    if (!h.chyba.empty()) std::fprintf(stderr, "vandrola: %s\n", h.chyba.c_str());
    return stav;
}
