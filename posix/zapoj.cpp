// SPDX-License-Identifier: MIT
#include "posix/zapoj.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "nahravka/nahravka.h"
#include "posix/konzola.h"
#include "posix/odklad.h"
#include "topten/pamat.h"
#ifdef VANDROLA_SIET
#include "posix/siet.h"
#endif

void hlas(const std::string &text) {
    std::fputs(text.c_str(), stderr);
}

void zapoj(Hra &h, Subor s) {
    systemova(h.k, STDIN_FILENO, STDOUT_FILENO);
    h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    s.hlas = [](const std::string &t) { hlas("vandrola: " + t + "\n"); };
    h.sklad = suborovy(s);
    ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

std::string nacitaj(const std::string &cesta, std::string &data) {
    // Non-blocking, so that a FIFO is refused, not waited on.
    int fd = ::open(cesta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    std::string chyba;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        chyba = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        chyba = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > najviac_nahravky) {
        chyba = "too large for a recording (" + std::to_string(st.st_size) + " bytes, at most " +
                std::to_string(najviac_nahravky) + ")";
    } else {
        data.clear();
        char buf[65536];
        for (;;) {
            ssize_t r = ::read(fd, buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                chyba = std::strerror(errno);
                break;
            }
            if (r == 0) break;
            data.append(buf, static_cast<size_t>(r));
            if (data.size() > najviac_nahravky) {
                chyba = "too large for a recording";
                break;
            }
        }
    }
    ::close(fd);
    return chyba;
}

std::string pokracuj(const std::string &cesta, size_t nechaj, Zapisovac &zapis) {
    // Under the table's rules: in a folder other users share, their links,
    // FIFOs and files at the name are refused, never followed or written.
    std::string chyba;
    const int fd = vlastny(cesta, chyba, systemove(), static_cast<off_t>(nechaj));
    if (fd < 0) return chyba;
    auto d = std::shared_ptr<int>(new int(fd), [](int *p) {
        ::close(*p);
        delete p;
    });
    // One write a line, so that a game killed leaves whole lines.
    zapis = [d](const std::string &s) {
        size_t n = 0;
        while (n < s.size()) {
            ssize_t r = ::write(*d, s.data() + n, s.size() - n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            n += static_cast<size_t>(r);
        }
        return true;
    };
    return {};
}

std::string vytvor(const std::string &cesta, Zapisovac &zapis) {
    return pokracuj(cesta, 0, zapis);
}

} // namespace

Sluzby sluzby() {
    Sluzby s;
    s.ms = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
    s.spi = [](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    s.nacitaj = nacitaj;
    s.vytvor = vytvor;
    s.pokracuj = pokracuj;
    s.odklad = odklad();
#ifdef VANDROLA_SIET
    // The local table only shows in the world's stead, never changed. A
    // request that waits is told at 2 s, then every 10 s.
    s.svet = [odk = s.odklad](const std::string &url, Sklad zaloha) {
        auto caka = [url](int64_t ms) {
            const int64_t s = ms / 1000;
            if (s >= 2 && (s - 2) % 10 == 0)
                hlas("vandrola: " + url + ": waiting for the server's answer, " +
                     std::to_string(s) + " s so far\n");
        };
        // The live game's batches from a thread of their own, a second
        // apart, on a client of their own that tells no waits: the game
        // never waits for them. The thread ends with the game's world.
        Svet sv =
            svet(http(url, caka), bez_ukladania(std::move(zaloha)), {}, odk, http(url), prudy(url));
        struct Pumpa {
            std::mutex m;
            std::condition_variable cv;
            bool dost = false;
            std::thread t;
            ~Pumpa() {
                {
                    std::lock_guard z(m);
                    dost = true;
                }
                cv.notify_all();
                if (t.joinable()) t.join();
            }
        };
        auto p = std::make_shared<Pumpa>();
        p->t = std::thread([raw = p.get(), posli = sv.posli_zive] {
            std::unique_lock z(raw->m);
            while (!raw->cv.wait_for(z, std::chrono::seconds(1), [raw] { return raw->dost; })) {
                z.unlock();
                const bool dalej = posli();
                z.lock();
                if (!dalej) break;
            }
        });
        sv.posli_zive = [p] { return !p->dost; };
        return sv;
    };
#endif
    if (::isatty(STDOUT_FILENO)) {
        s.ozvena = [](const std::string &b) {
            size_t n = 0;
            while (n < b.size()) {
                ssize_t r = ::write(STDOUT_FILENO, b.data() + n, b.size() - n);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) return; // as the game's own output: lost, and on it goes
                n += static_cast<size_t>(r);
            }
        };
    }
    return s;
}
