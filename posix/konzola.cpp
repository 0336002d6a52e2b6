// SPDX-License-Identifier: MIT
#include "posix/konzola.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Waits until `fd` is ready for `co`; false on an error of its own.
bool pockaj(int fd, short co) {
    pollfd p{fd, co, 0};
    for (;;) {
        int r = ::poll(&p, 1, -1);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

} // namespace

void systemova(Konzola &k, int dnu, int von) {
    k.citaj = [dnu](char *buf, size_t n) -> long {
        for (;;) {
            ssize_t r = ::read(dnu, buf, n);
            if (r >= 0) return static_cast<long>(r);
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && pockaj(dnu, POLLIN)) continue;
            return -1; // a real error ends the input, and is told
        }
    };
    k.zapis = [von](const char *buf, size_t n) {
        while (n > 0) {
            ssize_t r = ::write(von, buf, n);
            if (r > 0) {
                buf += r;
                n -= static_cast<size_t>(r);
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && pockaj(von, POLLOUT))
                continue;
            // Nobody reads any more. A closed pipe has already ended the
            // program by SIGPIPE, as it ends any Unix program; where that
            // signal is ignored, or on another error, the game plays on unseen.
            if (r == 0) errno = EIO;
            return false;
        }
        return true;
    };
    const char *term = std::getenv("TERM");
    k.terminal = ::isatty(von) && !(term && std::strcmp(term, "dumb") == 0);
}
