// SPDX-License-Identifier: MIT
#include "posix/odklad.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "cli/kluc.h"
#include "konzola/hlasky.h"
#include "konzola/text.h"

namespace {

// The folder made and opened, each of its parts the player's to make.
int otvor(const std::string &cesta, std::string &chyba) {
    // Each prefix that ends before a slash or at the end of the path is made in turn:
    // "/home/a/.local" gives "/home", "/home/a", then the whole. Starting at 1 keeps the leading
    // slash from giving an empty name. A part that exists already is passed over by EEXIST.
    for (size_t i = 1; i <= cesta.size(); ++i) {
        if (i < cesta.size() && cesta[i] != '/') continue;
        const std::string cast = cesta.substr(0, i);
        if (::mkdir(cast.c_str(), 0700) != 0 && errno != EEXIST) {
            chyba = cast + ": " + std::strerror(errno);
            return -1;
        }
    }
    // O_NOFOLLOW refuses a link only as the last part of the path; links further up are followed.
    // Owner and mode are then read from this descriptor, and the callers open their files relative
    // to it, so what was checked is the folder used.
    const int d = ::open(cesta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (d < 0 || ::fstat(d, &st) != 0) {
        // The reason is put together before the close, which may change errno.
        chyba = cesta + ": " + std::strerror(errno);
        if (d >= 0) ::close(d);
        return -1;
    }
    // Another user's folder, or one others may change, could lose the game.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        chyba = cesta + ": " + hl("not a folder of the player's own");
        ::close(d);
        return -1;
    }
    return d;
}

bool pis(int fd, const std::string &s) {
    size_t n = 0;
    // One write may take only part of the bytes, so each round goes on from the first one not yet
    // written.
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
    const char *d = std::getenv("HOME"), *x = std::getenv("XDG_STATE_HOME");
    // An unset variable becomes an empty string, which priecinok_odkladu passes over just as it
    // does a relative path.
    cesta = priecinok_odkladu(d ? d : "", x ? x : "");
    if (cesta.empty()) {
        chyba = hl("no HOME to keep it in");
        return -1;
    }
    return otvor(cesta, chyba);
}

// Returns the full path of the new file, or an empty string with the reason in `chyba`.
std::string uloz(const std::string &hra, std::string &chyba) {
    std::string cesta;
    const int dir = priecinok(cesta, chyba);
    if (dir < 0) return {};
    const std::time_t teraz = std::time(nullptr);
    std::tm tm{};
    // This word stays in the file's name if the time cannot be broken down.
    char cas[32] = "hra";
    if (gmtime_r(&teraz, &tm)) std::strftime(cas, sizeof cas, "%Y%m%d-%H%M%S", &tm);
    std::string meno;
    int fd = -1;
    // With process 4321 the name ends in "-4321.vandrola" at first, then "-4321-1.vandrola" and so
    // on up to "-4321-99.vandrola". O_EXCL makes a taken name fail, so an earlier game is never
    // overwritten.
    for (int i = 0; i < 100 && fd < 0; ++i) {
        char b[96];
        std::snprintf(b, sizeof b, i ? "svet-%s-%ld-%d.vandrola" : "svet-%s-%ld.vandrola", cas,
                      static_cast<long>(::getpid()), i);
        meno = b;
        fd =
            ::openat(dir, meno.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another try; any other error ends the loop with errno still
        // telling why.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        chyba = cesta + ": " + std::strerror(errno);
        ::close(dir);
        return {};
    }
    // Durable before the first byte goes to the server.
    const bool ok = pis(fd, hra) && ::fsync(fd) == 0;
    // Kept now, as the close and the unlink below may change errno before the message is made.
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
    return cesta + "/" + meno;
}

// The name depends on the seed alone, so a second ticket kept for the same seed replaces the
// first.
std::string meno_listka(uint32_t seed) {
    return "hra-" + std::to_string(seed) + ".listok";
}

// Written whole under a name of its own, then put in place.
std::string drz(uint32_t seed, const std::string &listok) {
    // Unlike `uloz`, this returns the reason of a failure, and an empty string when the ticket is
    // kept.
    std::string cesta, chyba;
    const int dir = priecinok(cesta, chyba);
    if (dir < 0) return chyba;
    // The temporary name is the same on every run for a seed, so one left by a killed game has to
    // be removed first, or O_EXCL would refuse to make it.
    const std::string meno = meno_listka(seed), docasne = meno + ".novy";
    ::unlinkat(dir, docasne.c_str(), 0);
    const int fd =
        ::openat(dir, docasne.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The order matters: the rename comes only after the sync, so the final name never stands for
    // a half-written ticket. The newline added here is taken off again by `listok`.
    const bool ok = fd >= 0 && pis(fd, listok + "\n") && ::fsync(fd) == 0 &&
                    ::renameat(dir, docasne.c_str(), dir, meno.c_str()) == 0;
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) ::unlinkat(dir, docasne.c_str(), 0);
    ::close(dir);
    return ok ? std::string() : cesta + "/" + meno + ": " + std::strerror(e);
}

// Every failure, be it no folder, no file or an empty one, gives the same nullopt, and the reason
// is dropped.
std::optional<std::string> listok(uint32_t seed) {
    std::string cesta, chyba;
    const int dir = priecinok(cesta, chyba);
    if (dir < 0) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting for a writer should the name be a pipe.
    const int fd =
        ::openat(dir, meno_listka(seed).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dir);
    if (fd < 0) return std::nullopt;
    char b[256];
    const ssize_t n = ::read(fd, b, sizeof b - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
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

// A key's file is named by its server's origin, nothing of which can name
// another folder: "http_example.org_80.kluc".
std::string meno_kluca(const std::string &povod_) {
    const size_t s = povod_.find("://"), p = povod_.rfind(':');
    std::string m = povod_.substr(0, s) + "_";
    for (const char c : povod_.substr(s + 3, p - s - 3)) {
        // An underscore is escaped too, as it separates the parts of the name; a colon becomes
        // "%3a".
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
            m += c;
        } else {
            // Exactly a percent sign, two digits and the ending zero. Without the cast a negative
            // char would be widened and print more digits.
            char b[4];
            std::snprintf(b, sizeof b, "%%%02x", static_cast<unsigned char>(c));
            m += b;
        }
    }
    return m + "_" + povod_.substr(p + 1) + ".kluc";
}

// The key in the file `meno` of the folder `dir`: empty when there is
// none; a file that is not the player's alone, or not a key, is refused.
std::string citaj_kluc(int dir, const std::string &cesta, const std::string &meno,
                       std::string &chyba) {
    const int fd = ::openat(dir, meno.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file leaves `chyba` empty, and `kluc` takes an empty key with no reason as
        // leave to make one.
        if (errno != ENOENT) chyba = cesta + "/" + meno + ": " + std::strerror(errno);
        return {};
    }
    struct stat st;
    // Room for the key, its newline and one byte more, so that a longer file shows itself by its
    // size and is refused.
    char b[dlzka_kluca + 2];
    ssize_t n = -1;
    // The mask refuses any right of group or others: 0600 and 0400 pass, 0640 does not.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        !(st.st_mode & 077))
        n = ::read(fd, b, sizeof b);
    else
        chyba = cesta + "/" + meno + ": " + hl("not a key file of the player's own");
    ::close(fd);
    if (!chyba.empty()) return {};
    const std::string k(b, n > 0 ? static_cast<size_t>(n) : 0);
    // The size is tested first, so `back` and `substr` never see an empty or short string.
    if (k.size() != dlzka_kluca + 1 || k.back() != '\n' || !je_kluc(k.substr(0, dlzka_kluca))) {
        chyba = cesta + "/" + meno + ": not a player's key";
        return {};
    }
    return k.substr(0, dlzka_kluca);
}

// `kluc` written whole and synced under a name of its own; then linked
// where none may be yet (`nahrad` false: a key made by another game at the
// same time stays), or put in place of the old one.
std::string zapis_kluc(int dir, const std::string &cesta, const std::string &meno,
                       const std::string &kluc, bool nahrad) {
    // The process number keeps two games making a key at once from sharing a temporary file.
    const std::string docasne = meno + ".novy-" + std::to_string(::getpid());
    ::unlinkat(dir, docasne.c_str(), 0);
    const int fd =
        ::openat(dir, docasne.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && pis(fd, kluc + "\n") && ::fsync(fd) == 0;
    // A link fails where the name exists, while a rename would replace it. EEXIST counts as
    // success here, so the caller must read the file again to learn which key stands.
    if (ok)
        ok = nahrad ? ::renameat(dir, docasne.c_str(), dir, meno.c_str()) == 0
                    : ::linkat(dir, docasne.c_str(), dir, meno.c_str(), 0) == 0 || errno == EEXIST;
    const int e = errno;
    if (fd >= 0) ::close(fd);
    ::unlinkat(dir, docasne.c_str(), 0);
    if (!ok) return cesta + "/" + meno + ": " + std::strerror(e);
    ::fsync(dir);
    return {};
}

// The origin's key file in the player's folder, opened; -1 and why not.
int priecinok_kluca(const std::string &url, std::string &cesta, std::string &meno,
                    std::string &chyba) {
    const std::string p = povod(url);
    if (p.empty()) {
        chyba = url + ": " + hl("no server's origin in it");
        return -1;
    }
    meno = meno_kluca(p);
    return priecinok(cesta, chyba);
}

// With `urob` false and no key kept, both the result and `chyba` are empty.
std::string kluc(const std::string &url, bool urob, std::string &chyba) {
    std::string cesta, meno;
    const int dir = priecinok_kluca(url, cesta, meno, chyba);
    if (dir < 0) return {};
    std::string k = citaj_kluc(dir, cesta, meno, chyba);
    if (k.empty() && chyba.empty() && urob) {
        // Half the key's length, as each random byte becomes two hex digits.
        unsigned char b[dlzka_kluca / 2];
        size_t n = 0;
        while (n < sizeof b) {
            const ssize_t r = ::getrandom(b + n, sizeof b - n, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            n += static_cast<size_t>(r);
        }
        if (n < sizeof b) {
            chyba = hlaska("the system's random source: %s", std::strerror(errno));
        } else if (chyba =
                       zapis_kluc(dir, cesta, meno, hex({reinterpret_cast<char *>(b), n}), false);
                   chyba.empty()) {
            k = citaj_kluc(dir, cesta, meno, chyba); // this one, or one made beside it
        }
    }
    ::close(dir);
    return k;
}

// `k` comes without a line end, which `zapis_kluc` adds; `citaj_kluc` later refuses a file of any
// other form.
std::string vloz_kluc(const std::string &url, const std::string &k) {
    std::string cesta, meno, chyba;
    const int dir = priecinok_kluca(url, cesta, meno, chyba);
    if (dir < 0) return chyba;
    chyba = zapis_kluc(dir, cesta, meno, k, true);
    ::close(dir);
    return chyba;
}

} // namespace

std::string priecinok_odkladu(const std::string &domov, const std::string &stav) {
    // A relative XDG_STATE_HOME is to be ignored, as the base directory
    // rules say.
    if (stav.starts_with("/")) return stav + "/vandrola";
    // With no absolute path in either argument the result is empty, which `priecinok` reports as
    // an error.
    if (domov.starts_with("/")) return domov + "/.local/state/vandrola";
    return {};
}

Odklad odklad() {
    Odklad o;
    o.uloz = uloz;
    // Takes a full path, as `uloz` returns it, not a name within the folder; a failed removal is
    // not told.
    o.zmaz = [](const std::string &kde) { ::unlink(kde.c_str()); };
    o.drz = drz;
    o.listok = listok;
    o.pusti = pusti;
    o.kluc = kluc;
    o.vloz_kluc = vloz_kluc;
    return o;
}
