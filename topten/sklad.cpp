// SPDX-License-Identifier: MIT
#include "topten/sklad.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

// Why the table is rewritten in place and not replaced by a renamed copy:
// a rename needs a folder the player may write, gives the file a new owner,
// cannot be locked on the file it replaces and leaves a temporary file when
// the game is killed. The 150 bytes instead go back through the one locked
// descriptor at offset 0: they fit in one page and one disk sector, a
// same-size rewrite needs no new space, and a failure writes the old bytes
// back. Owner, group and mode stay; a reader under the shared lock never
// sees half a table. A missing table is written whole into an unnamed file
// and only then given its name, so that it appears complete or not at all.

namespace {

Volania realne() {
    Volania v;
    v.open = [](const char *p, int f, mode_t m) { return ::open(p, f, m); };
    v.pread = [](int fd, void *b, size_t n, off_t o) { return ::pread(fd, b, n, o); };
    v.pwrite = [](int fd, const void *b, size_t n, off_t o) { return ::pwrite(fd, b, n, o); };
    v.ftruncate = [](int fd, off_t n) { return ::ftruncate(fd, n); };
    v.fsync = [](int fd) { return ::fsync(fd); };
    v.flock = [](int fd, int op) { return ::flock(fd, op); };
    v.close = [](int fd) { return ::close(fd); };
    return v;
}

std::string dovod(const Subor &s, const char *preco) {
    return s.cesta + ": " + preco;
}

std::string dovod(const Subor &s) {
    return dovod(s, std::strerror(errno));
}

std::string adresar(const std::string &cesta) {
    size_t lomka = cesta.rfind('/');
    if (lomka == std::string::npos) return ".";
    if (lomka == 0) return "/";
    return cesta.substr(0, lomka);
}

// The fd of the table, or -1 with `chyba` set; `chyba` stays empty when the
// file is simply missing. A symbolic link is followed only when it is the
// player's own, so a link planted by another never leads to their file.
int otvor(const Subor &s, int druh, std::string &chyba) {
    const int f = druh | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = s.sys.open(s.cesta.c_str(), f | O_NOFOLLOW, 0);
    if (fd >= 0) return fd;
    if (errno != ELOOP) {
        if (errno != ENOENT) chyba = dovod(s);
        return -1;
    }
    struct stat l;
    if (::lstat(s.cesta.c_str(), &l) != 0 || !S_ISLNK(l.st_mode)) {
        errno = ELOOP;
        chyba = dovod(s);
        return -1;
    }
    if (l.st_uid != ::getuid()) {
        chyba = dovod(s, "a symbolic link of another user, not followed");
        return -1;
    }
    fd = s.sys.open(s.cesta.c_str(), f, 0);
    if (fd < 0) {
        chyba = dovod(s); // a dangling link is not a missing table
        return -1;
    }
    struct stat m;
    if (::lstat(s.cesta.c_str(), &m) != 0 || m.st_ino != l.st_ino || m.st_dev != l.st_dev ||
        m.st_uid != l.st_uid) {
        s.sys.close(fd);
        chyba = dovod(s, "the symbolic link changed while it was opened");
        return -1;
    }
    return fd;
}

bool zamkni(const Subor &s, int fd, int druh, std::string &chyba) {
    auto dokedy = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.cakanie);
    for (;;) {
        if (s.sys.flock(fd, druh | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            chyba = dovod(s);
            return false;
        }
        if (std::chrono::steady_clock::now() >= dokedy) {
            chyba = dovod(s, "still locked by another game, gave up waiting");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The first 150 bytes, fewer for a short file; false on a read error.
bool precitaj(const Subor &s, int fd, std::string &data) {
    data.assign(dlzka_suboru, '\0');
    size_t n = 0;
    while (n < data.size()) {
        ssize_t r = s.sys.pread(fd, data.data() + n, data.size() - n, static_cast<off_t>(n));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        n += static_cast<size_t>(r);
    }
    data.resize(n);
    return true;
}

bool zapis(const Subor &s, int fd, const std::string &data) {
    size_t n = 0;
    while (n < data.size()) {
        ssize_t r = s.sys.pwrite(fd, data.data() + n, data.size() - n, static_cast<off_t>(n));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = EIO;
            return false;
        }
        n += static_cast<size_t>(r);
    }
    return true;
}

bool sync(const Subor &s, int fd) {
    for (;;) {
        if (s.sys.fsync(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// The locked rewrite of an open table. `vzdy`: write even when `zmen`
// changes nothing (a table just created empty).
std::string prepis(const Subor &s, int fd, Tabulka &t, const std::function<bool(Tabulka &)> &zmen,
                   bool vzdy) {
    std::string chyba;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        chyba = dovod(s);
    } else if (!S_ISREG(st.st_mode)) {
        chyba = dovod(s, "not a regular file");
    }
    if (!chyba.empty()) {
        zmen(t);
        return chyba;
    }
    if (!zamkni(s, fd, LOCK_EX, chyba)) {
        zmen(t);
        return chyba;
    }
    std::string stare;
    if (!precitaj(s, fd, stare)) {
        chyba = dovod(s);
        zmen(t);
    } else {
        t = z_obrazu(stare);
        if (zmen(t) || vzdy) {
            const std::string nove = obraz(t);
            // The table first, durable, and only then a longer file cut
            // after it: a failure before that puts the old bytes back,
            // one after it leaves the new table whole.
            const off_t dlzka = static_cast<off_t>(nove.size());
            if (!zapis(s, fd, nove) || !sync(s, fd)) {
                chyba = dovod(s);
                if (zapis(s, fd, stare) &&
                    (st.st_size >= dlzka || s.sys.ftruncate(fd, st.st_size) == 0))
                    sync(s, fd);
            } else if (st.st_size > dlzka && (s.sys.ftruncate(fd, dlzka) != 0 || !sync(s, fd))) {
                chyba = dovod(s);
            }
        }
    }
    s.sys.flock(fd, LOCK_UN);
    return chyba;
}

// Writes a new table into an unnamed file in the table's folder and links
// it in. EEXIST: another game created it first.
std::string vytvor(const Subor &s, Tabulka &t, const std::function<bool(Tabulka &)> &zmen,
                   bool &bezmena) {
    const std::string dir = adresar(s.cesta);
    bezmena = false;
    int fd = s.sys.open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) bezmena = true;
        return dovod(s);
    }
    Tabulka nova = t;
    zmen(nova);
    std::string chyba;
    if (!zapis(s, fd, obraz(nova)) || !sync(s, fd)) {
        chyba = dovod(s);
    } else {
        const std::string meno = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, meno.c_str(), AT_FDCWD, s.cesta.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == ENOENT && ::access("/proc/self/fd", X_OK) != 0) bezmena = true;
            chyba = dovod(s);
        }
    }
    int e = errno;
    if (s.sys.close(fd) != 0 && chyba.empty()) chyba = dovod(s);
    if (!chyba.empty()) {
        errno = e; // EEXIST tells the caller to try the existing file
        return chyba;
    }
    t = nova;
    // The new name, durable too.
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        if (!sync(s, d) && errno != EINVAL) chyba = dovod(s);
        ::close(d);
    }
    return chyba;
}

} // namespace

Volania systemove() {
    return realne();
}

Nacitanie nacitaj(const Subor &s) {
    Nacitanie n;
    int fd = s.fd;
    if (fd < 0) fd = otvor(s, O_RDONLY, n.chyba);
    if (fd < 0) {
        if (!n.chyba.empty()) return n;
        n.novy = true;
        n.t = z_obrazu({});
        // A missing table is only created with the first save; whether it
        // can be is known now, before the player is asked for anything.
        if (!s.len_citat &&
            ::faccessat(AT_FDCWD, adresar(s.cesta).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            n.chyba = dovod(s);
            return n;
        }
        n.ok = true;
        return n;
    }
    struct stat st;
    std::string data;
    if (::fstat(fd, &st) != 0) {
        n.chyba = dovod(s);
    } else if (!S_ISREG(st.st_mode)) {
        n.chyba = dovod(s, "not a regular file");
    } else if (zamkni(s, fd, LOCK_SH, n.chyba)) {
        if (precitaj(s, fd, data)) {
            n.ok = true;
            n.t = z_obrazu(data);
        } else {
            n.chyba = dovod(s);
        }
        s.sys.flock(fd, LOCK_UN);
    }
    if (fd != s.fd && s.sys.close(fd) != 0 && n.ok) {
        n.chyba_zatvorenia = true;
        n.chyba = dovod(s);
    }
    return n;
}

std::string uprav(const Subor &s, Tabulka &t, const std::function<bool(Tabulka &)> &zmen) {
    if (s.len_citat || s.zakazany_zapis) {
        zmen(t);
        errno = s.zakazany_zapis ? s.zakazany_zapis : EROFS;
        return dovod(s);
    }
    if (s.fd >= 0) return prepis(s, s.fd, t, zmen, false);

    const Tabulka povodna = t;
    std::string chyba;
    // A race with another game creating the table ends after a few rounds.
    for (int kolo = 0; kolo < 3; ++kolo) {
        t = povodna;
        chyba.clear();
        int fd = otvor(s, O_RDWR, chyba);
        if (fd >= 0) {
            chyba = prepis(s, fd, t, zmen, false);
            if (s.sys.close(fd) != 0 && chyba.empty()) chyba = dovod(s);
            return chyba;
        }
        if (!chyba.empty()) break;

        bool bezmena = false;
        chyba = vytvor(s, t, zmen, bezmena);
        if (chyba.empty()) return chyba;
        if (errno == EEXIST) continue;
        if (!bezmena) break;
        // No unnamed files here: create it empty and fill it under the lock.
        fd = s.sys.open(s.cesta.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            chyba = dovod(s);
            if (errno == EEXIST) continue;
            break;
        }
        t = povodna;
        chyba = prepis(s, fd, t, zmen, true);
        if (s.sys.close(fd) != 0 && chyba.empty()) chyba = dovod(s);
        return chyba;
    }
    t = povodna;
    zmen(t);
    return chyba;
}

std::string adresar_tabulky(const Subor &s) {
    if (s.fd >= 0) return {};
    const std::string dir = adresar(s.cesta);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return dir + ": " + std::strerror(ENOTDIR);
    return {};
}
