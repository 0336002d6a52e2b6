// SPDX-License-Identifier: MIT
// Preloaded into the game by the shared-table tests, around the calls that
// read, lock or write the table:
//   VANDROLA_ZABI=N         the Nth call kills the game with SIGKILL before
//                           it is made;
//   VANDROLA_DRZ=FILE       the first fsync creates FILE and waits, at most
//                           60 s, until the test removes it: the game holds
//                           its lock there for as long as the test wants;
//   VANDROLA_FSYNC_MS=N     every fsync takes N ms more, as on a busy disk;
//   VANDROLA_PWRITE=FILE    every pwrite appends its byte count to FILE;
//   VANDROLA_SYNC=FILE      every fsync and fdatasync appends a line to FILE
//                           (the server's tests count its durable commits).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void krok() {
    static long volania = 0;
    static const long kedy = [] {
        const char *s = std::getenv("VANDROLA_ZABI");
        return s ? std::atol(s) : 0;
    }();
    if (++volania == kedy) raise(SIGKILL);
}

void spi(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0) {
    }
}

void drz() {
    static bool raz = false;
    const char *subor = std::getenv("VANDROLA_DRZ");
    if (!subor || raz) return;
    raz = true;
    int fd = ::open(subor, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    for (int i = 0; i < 6000 && ::access(subor, F_OK) == 0; ++i) spi(10);
}

void zapis_sync() {
    if (const char *s = std::getenv("VANDROLA_SYNC")) {
        if (FILE *f = std::fopen(s, "a")) {
            std::fputs("sync\n", f);
            std::fclose(f);
        }
    }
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
    if (const char *s = std::getenv("VANDROLA_PWRITE")) {
        if (FILE *f = std::fopen(s, "a")) {
            std::fprintf(f, "%zu\n", n);
            std::fclose(f);
        }
    }
    return dalsia<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite")(fd, b, n, o);
}

int ftruncate(int fd, off_t n) {
    krok();
    return dalsia<int (*)(int, off_t)>("ftruncate")(fd, n);
}

int fsync(int fd) {
    krok();
    drz();
    if (const char *s = std::getenv("VANDROLA_FSYNC_MS")) spi(std::atol(s));
    zapis_sync();
    return dalsia<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    zapis_sync();
    return dalsia<int (*)(int)>("fdatasync")(fd);
}

int linkat(int a, const char *b, int c, const char *d, int f) {
    krok();
    return dalsia<int (*)(int, const char *, int, const char *, int)>("linkat")(a, b, c, d, f);
}
}
