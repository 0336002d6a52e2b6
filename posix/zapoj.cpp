// SPDX-License-Identifier: MIT
#include "posix/zapoj.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "konzola/hlasky.h"
#include "nahravka/nahravka.h"
#include "posix/klient.h"
#include "posix/konzola.h"
#include "posix/odklad.h"
#include "topten/pamat.h"

// Fills in the callables through which the game reaches the system. `zapoj` prepares a `Hra`, and
// `sluzby` returns a `Sluzby` whose members are the file-local functions and lambdas below.
// Failures travel as strings: an empty one means success, anything else is the reason to show.
// `zapoj` also ignores a signal for the whole process, which the recording writer relies on to see
// a failed write.
void hlas(const std::string &text) {
    std::fputs(text.c_str(), stderr);
}

void zapoj(Hra &h, Subor s) {
    systemova(h.k, STDIN_FILENO, STDOUT_FILENO);
    h.hodinky = [] { return static_cast<long long>(std::time(nullptr)); };
    // Set before `suborovy` is given `s`, so that the store has a way to report a wait. The
    // newline is added here because `hlas` writes its text as it stands.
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
        chyba = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : hl("not a regular file");
    } else if (static_cast<unsigned long long>(st.st_size) > najviac_nahravky) {
        chyba = hlaska("too large for a recording (%lld bytes, at most %zu)",
                       static_cast<long long>(st.st_size), najviac_nahravky);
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
                chyba = hl("too large for a recording");
                break;
            }
        }
    }
    ::close(fd);
    return chyba;
}

// `vlastny` cuts the file to `nechaj` bytes and leaves the position at its end, so what `zapis`
// writes follows the kept part. On failure `zapis` is not touched.
std::string pokracuj(const std::string &cesta, size_t nechaj, Zapisovac &zapis) {
    // Under the table's rules: in a folder other users share, their links,
    // FIFOs and files at the name are refused, never followed or written.
    std::string chyba;
    const int fd = vlastny(cesta, chyba, systemove(), static_cast<off_t>(nechaj));
    if (fd < 0) return chyba;
    // Copies of the writer share this one descriptor; it is closed when the last of them goes.
    auto d = std::shared_ptr<int>(new int(fd), [](int *p) {
        ::close(*p);
        delete p;
    });
    // One write a line, so that a game killed leaves whole lines.
    zapis = [d](const std::string &s) {
        size_t n = 0;
        while (n < s.size()) {
            // A write may take only a part: of 100 bytes with 60 taken, `n` is 60 and the next
            // call gets the other 40.
            ssize_t r = ::write(*d, s.data() + n, s.size() - n);
            if (r < 0 && errno == EINTR) continue;
            // A full disk or the file-size limit ends here, and the line may then be partly
            // written. Stopping on 0 too keeps the loop from spinning.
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

namespace {

class Posix final : public Sluzby {
    std::string klient;
    Odklad odk = ::odklad();
    bool terminal = ::isatty(STDOUT_FILENO);

  public:
    explicit Posix(std::string k) : klient(std::move(k)) {}
    int64_t ms() const override {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    }
    void spi(int64_t ms) const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::string nacitaj(const std::string &cesta, std::string &data) const override {
        return ::nacitaj(cesta, data);
    }
    std::string vytvor(const std::string &cesta, Zapisovac &zapis) const override {
        return ::vytvor(cesta, zapis);
    }
    std::string pokracuj(const std::string &cesta, size_t nechaj, Zapisovac &zapis) const override {
        return ::pokracuj(cesta, nechaj, zapis);
    }
    // Off a terminal the output is the game's alone.
    void ozvena(const std::string &b) const override {
        if (!terminal) return;
        size_t n = 0;
        while (n < b.size()) {
            ssize_t r = ::write(STDOUT_FILENO, b.data() + n, b.size() - n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return; // as the game's own output: lost, and on it goes
            n += static_cast<size_t>(r);
        }
    }
    // The world's client, loaded from its fixed path when a game first
    // plays for a server (the group of a setgid copy long dropped), and
    // kept loaded: what it gave lives on in the game.
    std::shared_ptr<Svet> svet(const std::string &url, Sklad zaloha) const override {
        if (klient.empty()) return nullptr;
        void *k = ::dlopen(klient.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto vstup =
            k ? reinterpret_cast<KlientVstup>(::dlsym(k, VANDROLA_KLIENT_VSTUP)) : nullptr;
        std::shared_ptr<Svet> sv;
        std::string chyba;
        if (!k) {
            const char *e = ::dlerror();
            chyba = e ? e : hl("it could not be loaded");
        } else if (!vstup || !vstup(VANDROLA_VERZIA, url, zaloha, odk, hovori(), sv)) {
            chyba =
                klient + ": " + hlaska("not the world's client of vandrola %s", VANDROLA_VERZIA);
        }
        // The game plays on offline, and says why at its end.
        if (!chyba.empty())
            sv = nedostupny(chyba, hlaska("the world's client: %s", chyba.c_str()), zaloha);
        return sv;
    }
    const Odklad &odklad() const override { return odk; }
    void dohrana() const override {} // the recording's file is all it keeps
};

} // namespace

std::unique_ptr<Sluzby> sluzby(const std::string &klient) {
    return std::make_unique<Posix>(klient);
}
