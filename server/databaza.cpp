// SPDX-License-Identifier: MIT
#include "server/databaza.h"

#include <chrono>

// Chooses a backend from the form of the database string, and can wrap a `Databaza` so that its
// calls are timed. `otvor` asks `je_postgres` and hands the string on to the PostgreSQL or the
// SQLite factory. `merana` returns a `Merana`, itself a `Databaza`, which forwards to the one it
// holds; nearly all its methods do so through `zmeraj`, which reports the elapsed seconds to the
// callback as the call ends. `pocuvaj` and `zmeny_zvonka` are forwarded untimed.
bool je_postgres(const std::string &db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

// Whatever lacks one of the two URL prefixes is taken as an SQLite path, so libpq's other form,
// "host=... dbname=...", would name a file here.
std::shared_ptr<Databaza> otvor(const std::string &db) {
    if (je_postgres(db)) {
#ifdef VANDROLA_POSTGRES
        return postgres(db);
#else
        // The same exception as a failed open, so a caller that catches `Vypadok` covers a build
        // without PostgreSQL too.
        throw Vypadok("PostgreSQL is not built into this server");
#endif
    }
    return sqlite(db);
}

namespace {

// Each call timed, whatever it returns or throws.
class Merana final : public Databaza {
    std::shared_ptr<Databaza> d;
    // Told only the seconds, not which call took them. It runs on the caller's thread and no lock
    // is held here, so calls made at once reach it at once.
    std::function<void(double)> cas;

    // The clock stops in a destructor, so one path serves a returned value, a void call and an
    // exception alike.
    template <class F> auto zmeraj(F f) const {
        struct Koniec {
            // Set by its default initializer when `k` is made, just before `f` runs.
            std::chrono::steady_clock::time_point od = std::chrono::steady_clock::now();
            const std::function<void(double)> &cas;
            // Runs during unwinding too, and a destructor is noexcept by default: a `cas` that
            // throws, or an empty one, ends the process.
            ~Koniec() {
                // Fractional seconds: a call of 250 ms is told as 0.25.
                cas(std::chrono::duration<double>(std::chrono::steady_clock::now() - od).count());
            }
        } k{.cas = cas};
        // The result is built before `k` is destroyed, so the time includes making it. With a void
        // `f` this is still a valid return.
        return f();
    }

  public:
    Merana(std::shared_ptr<Databaza> d, std::function<void(double)> cas)
        : d(std::move(d)), cas(std::move(cas)) {}
    bool novy_listok(const Listok &l) const override {
        return zmeraj([&] { return d->novy_listok(l); });
    }
    std::optional<Listok> listok(const std::string &id) const override {
        return zmeraj([&] { return d->listok(id); });
    }
    std::optional<Listok> pokus(const std::string &t, const std::string &v) const override {
        return zmeraj([&] { return d->pokus(t, v); });
    }
    uint32_t seed_tabulky(const std::string &t, uint32_t navrh) const override {
        return zmeraj([&] { return d->seed_tabulky(t, navrh); });
    }
    std::vector<std::string> tabulky_hraca(const std::string &h,
                                           const std::string &p) const override {
        return zmeraj([&] { return d->tabulky_hraca(h, p); });
    }
    std::optional<Ulozeny> uloz(const std::string &listok, const Overeny &v) const override {
        return zmeraj([&] { return d->uloz(listok, v); });
    }
    void spotrebuj(const std::string &listok) const override {
        zmeraj([&] { d->spotrebuj(listok); });
    }
    std::vector<Overeny> poradie(const std::string &tabulka, int64_t od,
                                 int64_t kolko) const override {
        return zmeraj([&] { return d->poradie(tabulka, od, kolko); });
    }
    int64_t pocet(const std::string &tabulka) const override {
        return zmeraj([&] { return d->pocet(tabulka); });
    }
    std::optional<Overeny> vysledok(int64_t id) const override {
        return zmeraj([&] { return d->vysledok(id); });
    }
    std::optional<Overeny> podany(const std::string &listok) const override {
        return zmeraj([&] { return d->podany(listok); });
    }
    int64_t miesto(const Overeny &v) const override {
        return zmeraj([&] { return d->miesto(v); });
    }
    std::vector<Overeny> hraca(const std::string &tabulka, const std::string &h, int64_t od,
                               int64_t kolko) const override {
        return zmeraj([&] { return d->hraca(tabulka, h, od, kolko); });
    }
    int64_t pocet_hraca(const std::string &tabulka, const std::string &h) const override {
        return zmeraj([&] { return d->pocet_hraca(tabulka, h); });
    }
    std::optional<std::string> zakaz(const std::string &vlastnik) const override {
        return zmeraj([&] { return d->zakaz(vlastnik); });
    }
    // Whatever time `d` spends in `prepis` before it returns counts as part of this call.
    void zasiahni(const Zasah &z,
                  const std::function<Prepis(const Overeny &)> &prepis) const override {
        zmeraj([&] { d->zasiahni(z, prepis); });
    }
    std::vector<Zasah> zasahy() const override {
        return zmeraj([&] { return d->zasahy(); });
    }
    std::optional<int64_t> pripis(const Davka &b) const override {
        return zmeraj([&] { return d->pripis(b); });
    }
    std::optional<Ziva> ziva_listka(const std::string &listok, int64_t od) const override {
        return zmeraj([&] { return d->ziva_listka(listok, od); });
    }
    std::optional<Ziva> ziva(int64_t id, int64_t od) const override {
        return zmeraj([&] { return d->ziva(id, od); });
    }
    std::vector<Ziva> zive(const std::string &tabulka, int64_t teraz, int64_t od,
                           int64_t kolko) const override {
        return zmeraj([&] { return d->zive(tabulka, teraz, od, kolko); });
    }
    int64_t pocet_zivych(const std::string &tabulka, int64_t teraz) const override {
        return zmeraj([&] { return d->pocet_zivych(tabulka, teraz); });
    }
    int64_t zive_z_adresy(const std::string &adresa, int64_t teraz) const override {
        return zmeraj([&] { return d->zive_z_adresy(adresa, teraz); });
    }
    void zije() const override {
        zmeraj([&] { d->zije(); });
    }
    void ohlas(const std::string &sprava) const override {
        zmeraj([&] { d->ohlas(sprava); });
    }
    // Lasts as long as the server: its time is no call's.
    void pocuvaj(const std::function<void(const std::string &)> &na_spravu,
                 const std::atomic<bool> &dost) const override {
        d->pocuvaj(na_spravu, dost);
    }
    // Not timed, so `cas` hears nothing of it; `Desiatky` asks for it at each read of a ten, even
    // one answered from memory.
    uint64_t zmeny_zvonka() const override { return d->zmeny_zvonka(); }
    int64_t uprac(int64_t pred, int64_t dosli, int64_t najviac) const override {
        return zmeraj([&] { return d->uprac(pred, dosli, najviac); });
    }
};

} // namespace

// Only calls made through the returned pointer are timed; those made on the original `d` directly
// are not.
std::shared_ptr<Databaza> merana(std::shared_ptr<Databaza> d,
                                 std::function<void(double sekundy)> cas) {
    return std::make_shared<Merana>(std::move(d), std::move(cas));
}
