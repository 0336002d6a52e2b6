// SPDX-License-Identifier: MIT
#include "posix/prava.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "konzola/hlasky.h"

namespace {

std::string zhod() {
    const gid_t g = ::getgid();
    if (::setresgid(g, g, g) != 0) return std::string("setresgid: ") + std::strerror(errno);
    gid_t r, e, u;
    if (::getresgid(&r, &e, &u) != 0 || r != g || e != g || u != g)
        return hl("the group of the game could not be dropped");
    return {};
}

} // namespace

void standardne() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Input opened for writing and output for reading: EBADF as before.
        int n = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (n >= 0 && n != fd) {
            ::dup2(n, fd);
            ::close(n);
        }
    }
}

std::string prava(const Volby &v, Subor &s) {
    if (::getegid() == ::getgid()) return {}; // not setgid: an ordinary copy
    // A table named by the player is touched only with the player's own rights.
    if (!v.subor.empty() || (v.co != Volby::Co::hraj && v.co != Volby::Co::skore) ||
        s.cesta.empty() || s.cesta[0] != '/')
        return zhod();

    int fd = ::open(s.cesta.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    int zapis = 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        zapis = errno; // a table that can only be read is still shown
        fd = ::open(s.cesta.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    std::string chyba;
    struct stat st;
    if (fd < 0)
        chyba = s.cesta + ": " + std::strerror(errno);
    else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        chyba = s.cesta + ": " + hl("not a regular file");
    std::string z = zhod();
    if (!z.empty()) return z;
    if (!chyba.empty()) {
        if (fd >= 0) ::close(fd);
        return chyba;
    }
    s.fd = fd; // kept open for the whole game, the only way to the table
    s.zakazany_zapis = zapis;
    return {};
}
