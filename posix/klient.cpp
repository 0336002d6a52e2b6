// SPDX-License-Identifier: MIT
// The shared object of the world's client: cpp-httplib and the world's
// protocol, behind the one entry the game looks up.
#include "posix/klient.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "konzola/hlasky.h"
#include "posix/siet.h"
#include "topten/pamat.h"

namespace {

// The world with its live game's batches sent from a thread of its own, a
// second apart, on a client of its own that tells no waits: the game never
// waits for them. The thread ends with the world.
class Pumpovany final : public Svet {
    std::unique_ptr<Svet> sv;
    std::mutex m;
    std::condition_variable cv;
    bool dost = false;
    std::thread t;

  public:
    explicit Pumpovany(std::unique_ptr<Svet> s) : sv(std::move(s)) {
        t = std::thread([this] {
            std::unique_lock z(m);
            while (!cv.wait_for(z, std::chrono::seconds(1), [this] { return dost; })) {
                z.unlock();
                const bool dalej = sv->posli_zive();
                z.lock();
                if (!dalej) break;
            }
        });
    }
    ~Pumpovany() override {
        {
            std::lock_guard z(m);
            dost = true;
        }
        cv.notify_all();
        t.join();
    }
    bool posli_zive() override {
        std::lock_guard z(m);
        return !dost;
    }
    std::string novy(uint32_t &seed, bool denna) override { return sv->novy(seed, denna); }
    Sklad sklad(std::function<std::string()> n) override { return sv->sklad(std::move(n)); }
    std::string chyba() const override { return sv->chyba(); }
    std::string odlozena() const override { return sv->odlozena(); }
    long long plati_do() const override { return sv->plati_do(); }
    std::string chyba_odkladu() const override { return sv->chyba_odkladu(); }
    std::string odovzdaj(const std::string &nahravka, const std::string &listok,
                         std::optional<Tabulka> &t, std::optional<Miesto> &miesto) override {
        return sv->odovzdaj(nahravka, listok, t, miesto);
    }
    void riadok(const std::string &r) override { sv->riadok(r); }
    bool davka(std::string &cesta, std::string &listok, std::string &telo) override {
        return sv->davka(cesta, listok, telo);
    }
    bool prijata(int kod, const std::string &telo) override { return sv->prijata(kod, telo); }
    std::string listok() const override { return sv->listok(); }
    std::string den() const override { return sv->den(); }
    void pokracuj(const std::string &listok, const std::string &nahravka,
                  const std::string &den) override {
        sv->pokracuj(listok, nahravka, den);
    }
    std::string zive(std::vector<ZivaHra> &hry) override { return sv->zive(hry); }
    Sledovanie sleduj(long long id) override { return sv->sleduj(id); }
    std::string z_desiatky(std::string &n) override { return sv->z_desiatky(n); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) bool
vandrola_klient_2(const char *verzia, const std::string &url, const Sklad &zaloha,
                  const Odklad &odklad, const Jazyk *hlasky, std::shared_ptr<Svet> &von) {
    if (std::strcmp(verzia, VANDROLA_VERZIA) != 0) return false;
    hovor(hlasky);
    // The local table only shows in the world's stead, never changed. A
    // request that waits is told at 2 s, then every 10 s.
    auto caka = [url](int64_t ms) {
        const int64_t s = ms / 1000;
        if (s >= 2 && (s - 2) % 10 == 0)
            std::fprintf(
                stderr, "vandrola: %s: %s\n", url.c_str(),
                hlaska("waiting for the server's answer, %lld s so far", static_cast<long long>(s))
                    .c_str());
    };
    // The key kept for this server's origin alone, made when a game is
    // first asked of it; a game whose key can't be kept is played without.
    auto kluc = [odklad, url] {
        std::string e, k;
        if (odklad.kluc) k = odklad.kluc(url, true, e);
        if (!e.empty())
            std::fprintf(
                stderr, "vandrola: %s\n",
                hlaska("%s; the game is played without a player's key", e.c_str()).c_str());
        return k;
    };
    von = std::make_shared<Pumpovany>(
        svet(http(url, caka), bez_ukladania(zaloha), {}, odklad, http(url), prudy(url), kluc));
    return true;
}
