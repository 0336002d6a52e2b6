// SPDX-License-Identifier: MIT
#include "posix/tabulka.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "konzola/hlasky.h"

// Why the table is rewritten in place and not replaced by a renamed copy:
// a rename needs a folder the player may write, gives the file a new owner,
// cannot be locked on the file it replaces and leaves a temporary file when
// the game is killed. The 150 bytes instead go back through the one locked
// descriptor at offset 0, in one write that the file-size limit can't cut
// short: they fit in one page and one disk sector, a same-size rewrite
// needs no new space, and a failure writes the old bytes back. While the
// lock is held every signal a player can hold back is held back, so the
// game is neither stopped with the lock nor ended between a failed write and
// its repair. Owner, group and mode stay; a reader under the shared lock
// never sees half a table. A missing table is written whole into an unnamed
// file and only then given its name, so that it appears complete or not at
// all.

namespace {

Volania realne() {
    Volania v;
    v.openat = [](int d, const char *p, int f, mode_t m) { return ::openat(d, p, f, m); };
    v.fstat = [](int fd, struct stat *st) { return ::fstat(fd, st); };
    v.fstatat = [](int d, const char *p, struct stat *st, int f) { return ::fstatat(d, p, st, f); };
    v.readlink = [](int fd, char *b, size_t n) { return ::readlinkat(fd, "", b, n); };
    v.pread = [](int fd, void *b, size_t n, off_t o) { return ::pread(fd, b, n, o); };
    v.pwrite = [](int fd, const void *b, size_t n, off_t o) { return ::pwrite(fd, b, n, o); };
    v.ftruncate = [](int fd, off_t n) { return ::ftruncate(fd, n); };
    v.fsync = [](int fd) { return ::fsync(fd); };
    v.flock = [](int fd, int op) { return ::flock(fd, op); };
    v.linkat = [](int a, const char *b, int c, const char *d, int f) {
        return ::linkat(a, b, c, d, f);
    };
    v.unlinkat = [](int d, const char *p, int f) { return ::unlinkat(d, p, f); };
    v.faccessat = [](int d, const char *p, int m, int f) { return ::faccessat(d, p, m, f); };
    v.close = [](int fd) { return ::close(fd); };
    return v;
}

std::string dovod(const Subor &s, const std::string &preco) {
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

std::string meno_v_adresari(const std::string &cesta) {
    size_t lomka = cesta.rfind('/');
    return lomka == std::string::npos ? cesta : cesta.substr(lomka + 1);
}

const char *const cudzi_odkaz = N_("a symbolic link of another user, not followed");

// A link is followed when it is the player's own, or root's in a folder
// that nobody but root can change.
bool dovereny(const Subor &s, int odkaz, int dir) {
    struct stat l, d;
    if (s.sys.fstat(odkaz, &l) != 0) return false;
    if (l.st_uid == ::getuid()) return true;
    return l.st_uid == 0 && s.sys.fstat(dir, &d) == 0 && d.st_uid == 0 &&
           (d.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The table reached through the player's own symbolic links, one link at a
// time: every folder and link is held open while it is checked, and the
// file is opened in the folder the last checked step reached, without
// following anything, so that no link swapped in meanwhile is ever taken.
// `chyba` says why not, without the path; `mod` is a created file's.
int po_odkazoch(const Subor &s, int f, std::string &chyba, mode_t mod = 0) {
    int d = s.sys.openat(AT_FDCWD, adresar(s.cesta).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (d < 0) {
        chyba = std::strerror(errno);
        return -1;
    }
    std::deque<std::string> mena{meno_v_adresari(s.cesta)};
    int skokov = 0;
    auto zlyhaj = [&](const std::string &preco) {
        s.sys.close(d);
        chyba = preco;
        return -1;
    };
    while (!mena.empty()) {
        const std::string m = std::move(mena.front());
        mena.pop_front();
        const bool posledne = mena.empty();
        if (posledne) {
            int fd = s.sys.openat(d, m.c_str(), f, mod);
            if (fd >= 0) {
                s.sys.close(d);
                return fd;
            }
            if (errno != ELOOP) return zlyhaj(std::strerror(errno)); // a dangling link too
        }
        int n = s.sys.openat(d, m.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
        struct stat st;
        if (n < 0 || s.sys.fstat(n, &st) != 0) {
            const int e = errno;
            if (n >= 0) s.sys.close(n);
            return zlyhaj(std::strerror(e));
        }
        if (S_ISDIR(st.st_mode) && !posledne) {
            s.sys.close(d);
            d = n;
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            s.sys.close(n);
            if (!posledne) return zlyhaj(std::strerror(ENOTDIR));
            mena.push_front(m); // it was a link a moment ago: look again
            if (++skokov > 40) return zlyhaj(std::strerror(ELOOP));
            continue;
        }
        if (++skokov > 40) {
            s.sys.close(n);
            return zlyhaj(std::strerror(ELOOP));
        }
        if (!dovereny(s, n, d)) {
            s.sys.close(n);
            return zlyhaj(hl(cudzi_odkaz));
        }
        char ciel[4096];
        ssize_t r = s.sys.readlink(n, ciel, sizeof ciel);
        const int e = errno;
        s.sys.close(n);
        if (r < 0) return zlyhaj(std::strerror(e));
        if (r == 0 || static_cast<size_t>(r) >= sizeof ciel)
            return zlyhaj(std::strerror(r == 0 ? ENOENT : ENAMETOOLONG));
        const std::string kam(ciel, static_cast<size_t>(r));
        if (kam[0] == '/') {
            s.sys.close(d);
            d = s.sys.openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
            if (d < 0) {
                chyba = std::strerror(errno);
                return -1;
            }
        }
        // The link's names go in front of what was still to walk.
        std::deque<std::string> nove;
        size_t i = 0;
        while (i <= kam.size()) {
            size_t j = kam.find('/', i);
            if (j == std::string::npos) j = kam.size();
            std::string cast = kam.substr(i, j - i);
            if (!cast.empty() && cast != ".") nove.push_back(cast);
            i = j + 1;
        }
        if (nove.empty()) nove.push_back(".");
        mena.insert(mena.begin(), nove.begin(), nove.end());
    }
    return zlyhaj(std::strerror(ENOENT)); // not reached: the last name returns
}

// The fd of the table, or -1 with `chyba` set; `chyba` stays empty when the
// file is simply missing.
int otvor(const Subor &s, int druh, std::string &chyba) {
    const int f = druh | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int fd = s.sys.openat(AT_FDCWD, s.cesta.c_str(), f, 0);
    if (fd >= 0) return fd;
    if (errno == ELOOP) {
        fd = po_odkazoch(s, f, chyba);
        if (fd < 0) chyba = dovod(s, chyba);
        return fd;
    }
    if (errno != ENOENT) chyba = dovod(s);
    return -1;
}

double sekundy(std::chrono::steady_clock::time_point od) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - od).count();
}

// A process that holds a lock on the file `st` and is stopped (by SIGSTOP,
// or a tracer), as /proc/locks and /proc/PID/stat tell; 0: none is, or it
// can't be told (no /proc, another PID namespace, hidden processes).
pid_t stopnuty_drzitel(const struct stat &st) {
    std::FILE *z = std::fopen("/proc/locks", "re");
    if (!z) return 0;
    char r[256];
    pid_t von = 0;
    while (!von && std::fgets(r, sizeof r, z)) {
        char druh[16], ako[16], co[16];
        long pid = 0;
        unsigned maj = 0, min = 0;
        unsigned long long ino = 0;
        // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiter's line
        // has "->" after the number, and is not a holder.
        if (std::sscanf(r, "%*d: %15s %15s %15s %ld %x:%x:%llu", druh, ako, co, &pid, &maj, &min,
                        &ino) != 7 ||
            maj != major(st.st_dev) || min != minor(st.st_dev) || ino != st.st_ino || pid <= 0)
            continue;
        const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
        if (std::FILE *p = std::fopen(stat.c_str(), "re")) {
            char b[512];
            const size_t n = std::fread(b, 1, sizeof b - 1, p);
            std::fclose(p);
            b[n] = '\0';
            // The state follows the command's name, which may hold anything.
            const char *k = std::strrchr(b, ')');
            if (k && k[1] == ' ' && (k[2] == 'T' || k[2] == 't')) von = static_cast<pid_t>(pid);
        }
    }
    std::fclose(z);
    return von;
}

// The waits of one save (the table read at the game's end, then written):
// one bound for them all, and one line that they wait.
struct Cakanie {
    std::optional<std::chrono::steady_clock::time_point> zaciatok, stop_od;
    pid_t stopnuty = 0; // the holder seen stopped since `stop_od`
    bool ohlasene = false;
};

// Waits for the lock as long as the store allows, saying once that it
// waits. A lock that fails for another reason than another game is an error,
// and so is a lock whose holder has stayed stopped past `s.stopnuty`: a
// stopped game would otherwise hold every other game's save without end.
bool zamkni(const Subor &s, int fd, int druh, std::string &chyba, Cakanie &c) {
    double pozrete = -1; // last looked for a stopped holder
    for (;;) {
        if (s.sys.flock(fd, druh | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            chyba = dovod(s, hlaska("cannot lock the table: %s", std::strerror(errno)));
            return false;
        }
        const auto teraz = std::chrono::steady_clock::now();
        if (!c.zaciatok) c.zaciatok = teraz;
        const double cas = sekundy(*c.zaciatok);
        if (s.cakanie >= 0 && cas >= s.cakanie) {
            chyba = dovod(s, hl("still locked by another game, gave up waiting"));
            return false;
        }
        if (s.stopnuty >= 0 && (pozrete < 0 || cas - pozrete >= 0.1)) {
            pozrete = cas;
            struct stat st;
            const pid_t p = s.sys.fstat(fd, &st) == 0 ? stopnuty_drzitel(st) : 0;
            if (p != c.stopnuty || !c.stop_od) {
                c.stopnuty = p;
                c.stop_od = teraz;
            }
            if (p && sekundy(*c.stop_od) >= s.stopnuty) {
                chyba = dovod(s, hlaska("locked by a stopped game (process %lld), gave up waiting",
                                        static_cast<long long>(p)));
                return false;
            }
        }
        if (!c.ohlasene && cas >= s.ohlas) {
            c.ohlasene = true;
            if (s.hlas) s.hlas(dovod(s, hl("waiting for another game to save the table")));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(cas < 0.2 ? 2 : 10));
    }
}

// While it lives, every signal that can be held back is: the lock is never
// held by a stopped game, and no signal ends the game between a write and
// the repair of a failed one. They arrive as soon as it is gone.
struct Drz {
    sigset_t stare;
    bool ok;
    Drz() {
        sigset_t v;
        sigfillset(&v);
        for (int n : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&v, n);
        ok = ::pthread_sigmask(SIG_BLOCK, &v, &stare) == 0;
    }
    ~Drz() {
        if (ok) ::pthread_sigmask(SIG_SETMASK, &stare, nullptr);
    }
    Drz(const Drz &) = delete;
    Drz &operator=(const Drz &) = delete;
};

// While it lives, the soft file-size limit is raised to the hard one, so
// that a write of the table is never cut short by it. `ok` false: the hard
// limit itself is below the table's size.
struct Limit {
    rlimit stare{};
    bool zmeneny = false, ok = true;
    explicit Limit(off_t treba) {
        if (::getrlimit(RLIMIT_FSIZE, &stare) != 0 || stare.rlim_cur == RLIM_INFINITY ||
            stare.rlim_cur >= static_cast<rlim_t>(treba))
            return;
        if (stare.rlim_max != RLIM_INFINITY && stare.rlim_max < static_cast<rlim_t>(treba)) {
            ok = false;
            return;
        }
        rlimit nove{stare.rlim_max, stare.rlim_max};
        zmeneny = ::setrlimit(RLIMIT_FSIZE, &nove) == 0;
        ok = zmeneny;
    }
    ~Limit() {
        if (zmeneny) ::setrlimit(RLIMIT_FSIZE, &stare);
    }
    Limit(const Limit &) = delete;
    Limit &operator=(const Limit &) = delete;
};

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

// The bytes at offset 0 in one call; `zapisane` how many went out.
bool zapis(const Subor &s, int fd, const std::string &data, ssize_t &zapisane) {
    do zapisane = s.sys.pwrite(fd, data.data(), data.size(), 0);
    while (zapisane < 0 && errno == EINTR);
    return zapisane == static_cast<ssize_t>(data.size());
}

// Why a write failed: its error, or a count short of the table.
std::string nezapisane(const Subor &s, ssize_t zapisane) {
    return zapisane < 0 ? dovod(s) : dovod(s, hl("the table's write was cut short"));
}

bool sync(const Subor &s, int fd) {
    for (;;) {
        if (s.sys.fsync(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Whether the descriptor is still the table at the path: not removed, not
// replaced by another file.
std::string este_tu(const Subor &s, int fd, const struct stat &st) {
    struct stat p;
    if (st.st_nlink == 0 ||
        (fd == s.fd && (s.sys.fstatat(AT_FDCWD, s.cesta.c_str(), &p, AT_SYMLINK_NOFOLLOW) != 0 ||
                        p.st_dev != st.st_dev || p.st_ino != st.st_ino)))
        return dovod(s, hl("the table was replaced during the game; the result was not saved"));
    return {};
}

enum class Prepis { hotovo, chyba, znova };

// The old bytes back after a failed write or flush, with the length the
// file had under this lock.
void oprav(const Subor &s, int fd, const std::string &stare, off_t dlzka) {
    ssize_t z;
    if (zapis(s, fd, stare, z) &&
        (dlzka >= static_cast<off_t>(dlzka_suboru) || s.sys.ftruncate(fd, dlzka) == 0))
        sync(s, fd);
}

// Removes a table this game created empty and could not fill, so that a new
// table appears whole or not at all; a game waiting on it then sees it
// removed and looks afresh.
void odstran(const Subor &s, const struct stat &st) {
    const std::string m = meno_v_adresari(s.cesta);
    int d = s.sys.openat(AT_FDCWD, adresar(s.cesta).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (d < 0) return;
    struct stat p;
    if (s.sys.fstatat(d, m.c_str(), &p, AT_SYMLINK_NOFOLLOW) == 0 && p.st_dev == st.st_dev &&
        p.st_ino == st.st_ino)
        s.sys.unlinkat(d, m.c_str(), 0);
    s.sys.close(d);
}

// The rewrite of an open table under its lock. `novy`: a table this game
// just created empty, written even when `zmen` changes nothing.
Prepis prepis(const Subor &s, int fd, Tabulka &t, const Zmena &zmen, bool novy, std::string &chyba,
              Cakanie &c) {
    if (!zamkni(s, fd, LOCK_EX, chyba, c)) {
        zmen(t);
        return Prepis::chyba;
    }
    Prepis v = Prepis::hotovo;
    bool zmenena = false;
    {
        Drz drz;
        // What the file is, taken under the lock: another game may have
        // grown it, removed it or replaced it since it was opened.
        struct stat st {};
        std::string stare;
        const bool poznany = s.sys.fstat(fd, &st) == 0;
        if (!poznany) {
            chyba = dovod(s);
        } else if (!S_ISREG(st.st_mode)) {
            chyba = dovod(s, hl("not a regular file"));
        } else if (st.st_nlink == 0 && fd != s.fd) {
            v = Prepis::znova; // the next open finds what is there now
        } else if (chyba = este_tu(s, fd, st); chyba.empty()) {
            if (!precitaj(s, fd, stare)) {
                chyba = dovod(s);
            } else {
                t = z_obrazu(stare);
                zmenena = true;
                if (zmen(t) || novy) {
                    const std::string nove = obraz(t);
                    const off_t dlzka = static_cast<off_t>(nove.size());
                    Limit limit(dlzka);
                    ssize_t zapisane = 0;
                    // The table first, durable, and only then a longer file
                    // cut after it: a failure before that puts the old bytes
                    // back, one after it leaves the new table whole, and saved.
                    if (!limit.ok) {
                        errno = EFBIG;
                        chyba = dovod(s);
                    } else if (!zapis(s, fd, nove, zapisane)) {
                        chyba = nezapisane(s, zapisane);
                        if (zapisane > 0) oprav(s, fd, stare, st.st_size);
                    } else if (!sync(s, fd)) {
                        chyba = dovod(s);
                        oprav(s, fd, stare, st.st_size);
                    } else if (st.st_size > dlzka && s.sys.ftruncate(fd, dlzka) == 0) {
                        sync(s, fd);
                    }
                }
            }
        }
        if (novy && !chyba.empty() && poznany) odstran(s, st);
        s.sys.flock(fd, LOCK_UN);
    }
    if (chyba.empty()) return v;
    if (!zmenena) zmen(t);
    return Prepis::chyba;
}

// How the creation of a missing table ended.
struct Tvorba {
    enum Stav { hotovo, uz_je, bez_mena, zlyhala } stav = hotovo;
    std::string chyba; // for `zlyhala`, and `hotovo` whose name is not durable
};

// Writes a new table into an unnamed file in the table's folder and links
// it in, so that it appears whole or not at all.
Tvorba vytvor(const Subor &s, Tabulka &t, const Zmena &zmen) {
    const std::string dir = adresar(s.cesta);
    int fd = s.sys.openat(AT_FDCWD, dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return {Tvorba::bez_mena, {}};
        return {Tvorba::zlyhala, dovod(s)};
    }
    Tabulka nova = z_obrazu({}); // a missing table is the default one
    zmen(nova);
    Tvorba v;
    {
        Drz drz;
        Limit limit(static_cast<off_t>(dlzka_suboru));
        ssize_t zapisane;
        if (!limit.ok) {
            errno = EFBIG;
            v = {Tvorba::zlyhala, dovod(s)};
        } else if (!zapis(s, fd, obraz(nova), zapisane)) {
            v = {Tvorba::zlyhala, nezapisane(s, zapisane)};
        } else if (!sync(s, fd)) {
            v = {Tvorba::zlyhala, dovod(s)};
        } else {
            const std::string meno = "/proc/self/fd/" + std::to_string(fd);
            if (s.sys.linkat(AT_FDCWD, meno.c_str(), AT_FDCWD, s.cesta.c_str(),
                             AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST)
                    v = {Tvorba::uz_je, {}}; // another game created it first
                else if (errno == ENOENT &&
                         s.sys.faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) != 0)
                    v = {Tvorba::bez_mena, {}};
                else
                    v = {Tvorba::zlyhala, dovod(s)};
            }
        }
    }
    s.sys.close(fd); // durable and named already, or thrown away
    if (v.stav != Tvorba::hotovo) return v;
    t = nova;
    // The new name, durable too.
    int d = s.sys.openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (d >= 0) {
        if (!sync(s, d) && errno != EINVAL) v.chyba = dovod(s);
        s.sys.close(d);
    }
    return v;
}

Nacitanie nacitaj(const Subor &s, bool len_citat, Cakanie &c) {
    Nacitanie n;
    for (int kolo = 0; kolo < 3; ++kolo) {
        n = {};
        int fd = s.fd;
        if (fd < 0) fd = otvor(s, O_RDONLY, n.chyba);
        if (fd < 0) {
            if (!n.chyba.empty()) return n;
            n.novy = true;
            n.t = z_obrazu({});
            // A missing table is only created with the first save; whether it
            // can be is known now, before the player is asked for anything.
            if (!len_citat &&
                s.sys.faccessat(AT_FDCWD, adresar(s.cesta).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
                n.chyba = dovod(s);
                return n;
            }
            n.ok = true;
            return n;
        }
        struct stat st;
        std::string data;
        bool znova = false;
        if (s.sys.fstat(fd, &st) != 0) {
            n.chyba = dovod(s);
        } else if (!S_ISREG(st.st_mode)) {
            n.chyba = dovod(s, hl("not a regular file"));
        } else {
            std::string zamok;
            const bool zamknute = zamkni(s, fd, LOCK_SH, zamok, c);
            // A table that can't be locked at all (no locks on this file
            // system) is still shown; its save will need the lock.
            n.bez_zamku = !zamknute;
            if (!zamknute) n.chyba = zamok;
            std::optional<Drz> drz;
            if (zamknute) drz.emplace(); // not stopped while others wait to save
            if (zamknute && s.sys.fstat(fd, &st) != 0) {
                n.chyba = dovod(s);
            } else if (zamknute && st.st_nlink == 0 && fd != s.fd) {
                znova = true; // removed while this game waited: read what is there now
            } else if (precitaj(s, fd, data)) {
                n.ok = true;
                n.t = z_obrazu(data);
            } else {
                n.chyba = dovod(s);
            }
            if (zamknute) s.sys.flock(fd, LOCK_UN);
        }
        if (fd != s.fd && s.sys.close(fd) != 0 && n.ok) {
            n.chyba_zatvorenia = true;
            n.chyba = dovod(s);
        }
        if (!znova) return n;
    }
    return n;
}

std::string uprav(const Subor &s, Tabulka &t, const Zmena &zmen, Cakanie &c) {
    if (s.zakazany_zapis) {
        zmen(t);
        errno = s.zakazany_zapis;
        return dovod(s);
    }
    std::string chyba;
    if (s.fd >= 0) {
        prepis(s, s.fd, t, zmen, false, chyba, c);
        return chyba;
    }

    const Tabulka povodna = t;
    // A race with another game creating or removing the table ends after a
    // few rounds.
    for (int kolo = 0; kolo < 5; ++kolo) {
        t = povodna;
        chyba.clear();
        int fd = otvor(s, O_RDWR, chyba);
        if (fd >= 0) {
            Prepis k = prepis(s, fd, t, zmen, false, chyba, c);
            s.sys.close(fd); // what counts is durable already
            if (k == Prepis::znova) continue;
            return chyba;
        }
        if (!chyba.empty()) break;

        const Tvorba v = vytvor(s, t, zmen);
        chyba = v.chyba;
        if (v.stav == Tvorba::hotovo) return chyba;
        if (v.stav == Tvorba::uz_je) continue;
        if (v.stav == Tvorba::zlyhala) break;
        // No unnamed files here: create it empty and fill it under the lock.
        fd = s.sys.openat(AT_FDCWD, s.cesta.c_str(),
                          O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            chyba = dovod(s);
            if (errno == EEXIST) continue;
            break;
        }
        t = povodna;
        chyba.clear();
        Prepis k = prepis(s, fd, t, zmen, true, chyba, c);
        s.sys.close(fd);
        if (k == Prepis::znova) continue;
        return chyba;
    }
    t = povodna;
    zmen(t);
    if (chyba.empty()) {
        errno = EAGAIN;
        chyba = dovod(s);
    }
    return chyba;
}

// The reason the table's folder is not a folder one can use, or an empty
// string: told before a game is played for nothing.
std::string adresar_tabulky(const Subor &s) {
    if (s.fd >= 0) return {};
    const std::string dir = adresar(s.cesta);
    struct stat st;
    if (s.sys.fstatat(AT_FDCWD, dir.c_str(), &st, 0) != 0) return dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return dir + ": " + std::strerror(ENOTDIR);
    return {};
}

} // namespace

int vlastny(const std::string &cesta, std::string &chyba, const Volania &sys, off_t nechaj) {
    Subor s;
    s.cesta = cesta;
    s.sys = sys;
    // Never blocking (a FIFO is refused, not waited on), never a terminal,
    // and the last name never followed unless the link is the player's own.
    const int f = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int fd = s.sys.openat(AT_FDCWD, cesta.c_str(), f, 0666);
    if (fd < 0 && errno == ELOOP) {
        fd = po_odkazoch(s, f, chyba, 0666);
        if (fd < 0) return -1;
    } else if (fd < 0) {
        // A FIFO or a device without its other end says ENXIO.
        chyba = errno == ENXIO ? hl("not a regular file") : std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (s.sys.fstat(fd, &st) != 0) {
        chyba = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        chyba = hl("not a regular file");
    } else if (st.st_uid != ::geteuid()) {
        chyba = hl("a file of another user, not written");
    } else if (s.sys.ftruncate(fd, nechaj) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
        chyba = std::strerror(errno);
    } else {
        const int p = ::fcntl(fd, F_GETFL);
        if (p >= 0) ::fcntl(fd, F_SETFL, p & ~O_NONBLOCK);
        return fd;
    }
    s.sys.close(fd);
    return -1;
}

Volania systemove() {
    return realne();
}

Sklad suborovy(const Subor &s) {
    Sklad k;
    k.over = [s] { return adresar_tabulky(s); };
    // A save's read and write wait within one bound, and say so once; the
    // next save waits afresh.
    auto c = std::make_shared<Cakanie>();
    k.nacitaj = [s, c](bool len_citat) { return nacitaj(s, len_citat, *c); };
    k.uprav = [s, c](Tabulka &t, const Zmena &zmen) {
        std::string e = uprav(s, t, zmen, *c);
        *c = {};
        return e;
    };
    return k;
}
