// SPDX-License-Identifier: MIT
#include "topten/webovy.h"

#include <emscripten.h>
#include <sys/file.h>

#include <cerrno>
#include <memory>

namespace {

// Makes the table's system calls work on a file mirrored from the page's JavaScript storage.
// Taking a lock refreshes the file, a flush under the exclusive lock stores it, and unlocking or
// closing the holding descriptor lets the lock go. The calls share one record of which descriptor
// holds the lock and how.
EM_ASYNC_JS(int, web_obnov, (const char *cesta), {
    await Module.vandrola.tabulka.obnov(UTF8ToString(cesta));
    return 0;
});

EM_ASYNC_JS(int, web_uloz, (const char *cesta),
            { return (await Module.vandrola.tabulka.uloz(UTF8ToString(cesta))) ? 1 : 0; });

// 0 once the lock is held, 1 when `ms` passed first.
EM_ASYNC_JS(int, web_zamkni, (int vylucne, int ms),
            { return await Module.vandrola.tabulka.zamkni(vylucne != 0, ms); });

EM_JS(void, web_pusti, (), { Module.vandrola.tabulka.pusti(); });

struct Zamok {
    int fd = -1; // the descriptor that holds the lock
    bool vylucny = false;
};

} // namespace

Volania webove(const std::string &cesta, double cakanie) {
    const Volania r = systemove();
    // Shared, not captured by value: copies of the returned calls must agree on who holds the
    // lock.
    auto z = std::make_shared<Zamok>();
    auto pusti = [z] {
        web_pusti();
        *z = {};
    };
    Volania v = r;
    v.openat = [r, cesta](int d, const char *p, int f, mode_t m) {
        web_obnov(cesta.c_str());
        return r.openat(d, p, f, m);
    };
    v.flock = [r, cesta, cakanie, z, pusti](int fd, int op) {
        if (op & LOCK_UN) {
            if (z->fd == fd) pusti();
            return r.flock(fd, op);
        }
        if (z->fd == fd) return 0;
        const bool vylucny = op & LOCK_EX;
        const int ms = cakanie < 0 ? -1 : static_cast<int>(cakanie * 1000);
        // The wait happens in here, 500 ms for a `cakanie` of 0.5. A timeout becomes EWOULDBLOCK,
        // the one error zamkni reports as a table still locked.
        if (web_zamkni(vylucny, ms) != 0) {
            errno = EWOULDBLOCK;
            return -1;
        }
        *z = {fd, vylucny};
        web_obnov(cesta.c_str()); // what another tab saved meanwhile
        return 0;
    };
    v.fsync = [r, cesta, z](int fd) {
        if (r.fsync(fd) != 0) return -1;
        // Under a shared lock nothing is stored. A refusal fails the fsync, which makes prepis
        // write the old bytes back.
        if (z->fd == fd && z->vylucny && !web_uloz(cesta.c_str())) {
            errno = ENOSPC;
            return -1;
        }
        return 0;
    };
    v.close = [r, z, pusti](int fd) {
        if (z->fd == fd) pusti();
        return r.close(fd);
    };
    return v;
}
