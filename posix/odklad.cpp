// SPDX-License-Identifier: MIT
#include "posix/odklad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

namespace {

// The folder made and opened, each of its parts the player's to make.
int otvor(const std::string &cesta, std::string &chyba) {
    // Makes each prefix that ends before a '/' and then the whole path: "/a/b" gives "/a", then
    // "/a/b". Starting at 1 skips the empty name before the leading '/'.
    for (size_t i = 1; i <= cesta.size(); ++i) {
        if (i < cesta.size() && cesta[i] != '/') continue;
        const std::string cast = cesta.substr(0, i);
        // EEXIST passes whatever already has the name, with its mode unchanged; the open and the
        // checks below judge the last part.
        if (::mkdir(cast.c_str(), 0700) != 0 && errno != EEXIST) {
            chyba = cast + ": " + std::strerror(errno);
            return -1;
        }
    }
    // O_NOFOLLOW refuses a symbolic link only as the last name; links earlier in the path are
    // still followed.
    const int d = ::open(cesta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (d < 0 || ::fstat(d, &st) != 0) {
        chyba = cesta + ": " + std::strerror(errno);
        if (d >= 0) ::close(d);
        return -1;
    }
    // Another user's folder, or one others may change, could lose the game.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        chyba = cesta + ": not a folder of the player's own";
        ::close(d);
        return -1;
    }
    return d;
}

// A write may take only part of the bytes, so the loop goes on from `n` until all are out; an
// interrupted call is repeated.
bool pis(int fd, const std::string &s) {
    size_t n = 0;
    while (n < s.size()) {
        const ssize_t r = ::write(fd, s.data() + n, s.size() - n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        n += static_cast<size_t>(r);
    }
    return true;
}

// The folder, made and opened; -1 and why not.
int priecinok(std::string &cesta, std::string &chyba) {
    // An unset variable is a null pointer, which a std::string can't be made from; as "" it counts
    // as not absolute.
    const char *d = std::getenv("HOME"), *x = std::getenv("XDG_STATE_HOME");
    cesta = priecinok_odkladu(d ? d : "", x ? x : "");
    if (cesta.empty()) {
        chyba = "no HOME to keep it in";
        return -1;
    }
    return otvor(cesta, chyba);
}

std::string uloz(const std::string &hra, std::string &chyba) {
    std::string cesta;
    const int dir = priecinok(cesta, chyba);
    if (dir < 0) return {};
    const std::time_t teraz = std::time(nullptr);
    std::tm tm{};
    // This name stays when the time can't be split into a date.
    char cas[32] = "hra";
    if (gmtime_r(&teraz, &tm)) std::strftime(cas, sizeof cas, "%Y%m%d-%H%M%S", &tm);
    std::string meno;
    int fd = -1;
    // O_EXCL fails with EEXIST on a taken name, and the next try adds its number: for process 77
    // the endings are "-77.vandrola", then "-77-1.vandrola". Another error ends the tries at once.
    for (int i = 0; i < 100 && fd < 0; ++i) {
        char b[96];
        std::snprintf(b, sizeof b, i ? "svet-%s-%ld-%d.vandrola" : "svet-%s-%ld.vandrola", cas,
                      static_cast<long>(::getpid()), i);
        meno = b;
        fd =
            ::openat(dir, meno.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        chyba = cesta + ": " + std::strerror(errno);
        ::close(dir);
        return {};
    }
    // Durable before the first byte goes to the server.
    const bool ok = pis(fd, hra) && ::fsync(fd) == 0;
    // Taken before close and unlinkat, which may change errno, so that the message tells why the
    // write or sync failed.
    const int e = errno;
    ::close(fd);
    if (!ok) {
        ::unlinkat(dir, meno.c_str(), 0);
        ::close(dir);
        chyba = cesta + "/" + meno + ": " + std::strerror(e);
        return {};
    }
    ::fsync(dir);
    ::close(dir);
    // The folder was synced for the new name, which the file's own sync need not make durable.
    return cesta + "/" + meno;
}

// `drz`, `listok` and `pusti` must agree on this name to reach the same file; seed 7 gives
// "hra-7.listok".
std::string meno_listka(uint32_t seed) {
    return "hra-" + std::to_string(seed) + ".listok";
}

// Written whole under a name of its own, then put in place.
std::string drz(uint32_t seed, const std::string &listok) {
    std::string cesta, chyba;
    const int dir = priecinok(cesta, chyba);
    if (dir < 0) return chyba;
    const std::string meno = meno_listka(seed), docasne = meno + ".novy";
    ::unlinkat(dir, docasne.c_str(), 0);
    // A temporary file left by a killed run was unlinked just above, as O_EXCL would fail on it.
    const int fd =
        ::openat(dir, docasne.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The order matters: the bytes are synced before the rename, which replaces an older file in
    // one step, so the final name never shows a half-written one.
    const bool ok = fd >= 0 && pis(fd, listok + "\n") && ::fsync(fd) == 0 &&
                    ::renameat(dir, docasne.c_str(), dir, meno.c_str()) == 0;
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) ::unlinkat(dir, docasne.c_str(), 0);
    ::close(dir);
    // Empty means success here, while `uloz` returns empty on failure.
    return ok ? std::string() : cesta + "/" + meno + ": " + std::strerror(e);
}

std::optional<std::string> listok(uint32_t seed) {
    std::string cesta, chyba;
    const int dir = priecinok(cesta, chyba);
    if (dir < 0) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting if the name is a FIFO.
    const int fd =
        ::openat(dir, meno_listka(seed).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dir);
    if (fd < 0) return std::nullopt;
    char b[256];
    const ssize_t n = ::read(fd, b, sizeof b - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    // Drops the newline that `drz` added.
    std::string l(b, static_cast<size_t>(n));
    while (!l.empty() && l.back() == '\n') l.pop_back();
    return l;
}

void pusti(uint32_t seed) {
    std::string cesta, chyba;
    const int dir = priecinok(cesta, chyba);
    if (dir < 0) return;
    ::unlinkat(dir, meno_listka(seed).c_str(), 0);
    ::close(dir);
}

} // namespace

std::string priecinok_odkladu(const std::string &domov, const std::string &stav) {
    // A relative XDG_STATE_HOME is to be ignored, as the base directory
    // rules say.
    if (stav.starts_with("/")) return stav + "/vandrola";
    // With neither path absolute the result is empty, which `priecinok` reports as an error.
    if (domov.starts_with("/")) return domov + "/.local/state/vandrola";
    return {};
}

Odklad odklad() {
    Odklad o;
    o.uloz = uloz;
    // Takes the full path as `uloz` returned it.
    o.zmaz = [](const std::string &kde) { ::unlink(kde.c_str()); };
    o.drz = drz;
    o.listok = listok;
    o.pusti = pusti;
    return o;
}
