// SPDX-License-Identifier: MIT
// Preloaded into the game by the crash tests: the Nth call (VANDROLA_ZABI=N)
// of the calls that read, lock or write the table kills the game with
// SIGKILL before it is made.
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>

#include <cstdlib>

namespace {

void krok() {
    static long volania = 0;
    static const long kedy = [] {
        const char *s = std::getenv("VANDROLA_ZABI");
        return s ? std::atol(s) : 0;
    }();
    if (++volania == kedy) raise(SIGKILL);
}

template <class F> F dalsia(const char *meno) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, meno));
}

} // namespace

extern "C" {

int flock(int fd, int op) {
    krok();
    return dalsia<int (*)(int, int)>("flock")(fd, op);
}

ssize_t pread(int fd, void *b, size_t n, off_t o) {
    krok();
    return dalsia<ssize_t (*)(int, void *, size_t, off_t)>("pread")(fd, b, n, o);
}

ssize_t pwrite(int fd, const void *b, size_t n, off_t o) {
    krok();
    return dalsia<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite")(fd, b, n, o);
}

int ftruncate(int fd, off_t n) {
    krok();
    return dalsia<int (*)(int, off_t)>("ftruncate")(fd, n);
}

int fsync(int fd) {
    krok();
    return dalsia<int (*)(int)>("fsync")(fd);
}

int linkat(int a, const char *b, int c, const char *d, int f) {
    krok();
    return dalsia<int (*)(int, const char *, int, const char *, int)>("linkat")(a, b, c, d, f);
}
}
