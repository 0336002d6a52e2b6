// SPDX-License-Identifier: MIT
// Each table's top ten held in memory: every submission stores the table as
// it stood, and every game asks for it when it starts, so it is read from
// the database once rather than each time.
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "server/databaza.h"
#include "server/hraci.h"
#include "topten/desat.h"

namespace {

constexpr int64_t desat = 10;

// The game's rule, the earlier (a smaller id) first among equals.
bool pred(const Overeny &a, const Overeny &b) {
    if (lepsi(a.dni, a.penazi, b.dni, b.penazi)) return true;
    if (lepsi(b.dni, b.penazi, a.dni, a.penazi)) return false;
    return a.id < b.id;
}

class Desiatky final : public Databaza {
    std::shared_ptr<Databaza> d;
    std::string ja; // this server, in its news to the others

    // A table's best results as far as known, their recordings left out,
    // each with when it was merged in. Whatever a commit adds is merged in,
    // in any order: the ten of a set of results do not depend on the order
    // they came in. `cele`: the database's ten were read (at `kedy`) since
    // the last time news may have been missed, so that the ten are all
    // here. They are read again a second later all the same: whatever
    // changed them with no news (a hand on the database, news lost on the
    // way) is then seen within a second.
    using hodiny = std::chrono::steady_clock;
    struct Riadok {
        Overeny v;
        hodiny::time_point kedy;
    };
    struct Tabulka {
        std::vector<Riadok> v;
        bool cele = false;
        hodiny::time_point kedy;
    };
    static constexpr std::chrono::seconds platnost{1};
    mutable std::mutex m;
    mutable std::map<std::string, Tabulka> t;
    mutable uint64_t obdobie = 0; // counts the times news may have been missed
    mutable uint64_t zvonka = 0;  // the database's changes from outside, as last seen

    std::string novinka() const { return std::string(1, sprava_desiatky) + " " + ja; }

    static void zluc(Tabulka &t, Overeny v, hodiny::time_point kedy) {
        if (std::any_of(t.v.begin(), t.v.end(), [&](const Riadok &x) { return x.v.id == v.id; }))
            return;
        v.nahravka.clear();
        const auto kde =
            std::upper_bound(t.v.begin(), t.v.end(), v,
                             [](const Overeny &a, const Riadok &b) { return pred(a, b.v); });
        t.v.insert(kde, Riadok{std::move(v), kedy});
        if (static_cast<int64_t>(t.v.size()) > desat) t.v.resize(desat);
    }

    static std::vector<Overeny> len(const Tabulka &t) {
        std::vector<Overeny> v;
        for (const Riadok &r : t.v) v.push_back(r.v);
        return v;
    }

    // The first ten of a table, read once (and again each second).
    std::vector<Overeny> desiatka(const std::string &tabulka) const {
        uint64_t bolo = 0;
        const uint64_t zmeny = d->zmeny_zvonka();
        {
            std::lock_guard z(m);
            if (zmeny != zvonka) {
                zvonka = zmeny;
                ++obdobie;
                for (auto &[_, x] : t) x.cele = false;
            }
            if (const auto i = t.find(tabulka);
                i != t.end() && i->second.cele && hodiny::now() - i->second.kedy < platnost)
                return len(i->second);
            bolo = obdobie;
        }
        const auto zaciatok = hodiny::now();
        const std::vector<Overeny> z_db = d->poradie(tabulka, 0, desat);
        std::lock_guard z(m);
        Tabulka &x = t[tabulka];
        // The database's ten, and what was merged since they began to be
        // read (what was merged before, the read holds, or it is gone).
        std::vector<Riadok> stare = std::move(x.v);
        x.v.clear();
        for (const Overeny &v : z_db) zluc(x, v, zaciatok);
        for (Riadok &r : stare)
            if (r.kedy >= zaciatok) zluc(x, std::move(r.v), r.kedy);
        // What may have been missed while it was read is read again next time.
        x.cele = obdobie == bolo;
        x.kedy = zaciatok;
        return len(x);
    }

  public:
    Desiatky(std::shared_ptr<Databaza> d_, std::string ja_)
        : d(std::move(d_)), ja(std::move(ja_)) {}
    bool novy_listok(const Listok &l) const override { return d->novy_listok(l); }
    std::optional<Listok> listok(const std::string &id) const override { return d->listok(id); }
    std::optional<Listok> pokus(const std::string &t, const std::string &v) const override {
        return d->pokus(t, v);
    }
    uint32_t seed_tabulky(const std::string &t, uint32_t navrh) const override {
        return d->seed_tabulky(t, navrh);
    }
    std::vector<std::string> tabulky_hraca(const std::string &h,
                                           const std::string &p) const override {
        return d->tabulky_hraca(h, p);
    }
    std::optional<Ulozeny> uloz(const std::string &listok, const Overeny &v) const override {
        const std::optional<Ulozeny> u = d->uloz(listok, v);
        if (u && u->miesto <= desat) {
            // Its recording stays the caller's: the ten hold none.
            Overeny x{u->id,     v.meno,     v.dni,  v.penazi, v.cas, {},
                      v.tabulka, v.vlastnik, v.hrac, false,    {}};
            if (u->bez_mena) {
                x.meno = bez_mena;
                x.bez_mena = true;
            }
            {
                std::lock_guard z(m);
                zluc(t[v.tabulka], std::move(x), hodiny::now());
            }
            // The other servers on this database read their ten again.
            try {
                d->ohlas(novinka());
            } catch (const Vypadok &) {
                // Theirs then waits for the next news, or for missed news.
            }
        }
        return u;
    }
    void spotrebuj(const std::string &listok) const override { d->spotrebuj(listok); }
    std::vector<Overeny> poradie(const std::string &tabulka, int64_t od,
                                 int64_t kolko) const override {
        if (od != 0 || kolko > desat || kolko < 0) return d->poradie(tabulka, od, kolko);
        std::vector<Overeny> v = desiatka(tabulka);
        if (static_cast<int64_t>(v.size()) > kolko) v.resize(static_cast<size_t>(kolko));
        return v;
    }
    int64_t pocet(const std::string &tabulka) const override { return d->pocet(tabulka); }
    std::optional<Overeny> vysledok(int64_t id) const override { return d->vysledok(id); }
    std::optional<Overeny> podany(const std::string &listok) const override {
        return d->podany(listok);
    }
    int64_t miesto(const Overeny &v) const override { return d->miesto(v); }
    std::vector<Overeny> hraca(const std::string &tabulka, const std::string &h, int64_t od,
                               int64_t kolko) const override {
        return d->hraca(tabulka, h, od, kolko);
    }
    int64_t pocet_hraca(const std::string &tabulka, const std::string &h) const override {
        return d->pocet_hraca(tabulka, h);
    }
    std::optional<std::string> zakaz(const std::string &vlastnik) const override {
        return d->zakaz(vlastnik);
    }
    void zasiahni(const Zasah &z,
                  const std::function<Prepis(const Overeny &)> &prepis) const override {
        d->zasiahni(z, prepis);
        {
            std::lock_guard zamok(m);
            ++obdobie; // a read under way holds what was before it: read again
            t.clear();
        }
        try {
            d->ohlas(novinka());
        } catch (const Vypadok &) {
        }
    }
    std::vector<Zasah> zasahy() const override { return d->zasahy(); }
    std::optional<int64_t> pripis(const Davka &b) const override { return d->pripis(b); }
    std::optional<Ziva> ziva_listka(const std::string &listok, int64_t od) const override {
        return d->ziva_listka(listok, od);
    }
    std::optional<Ziva> ziva(int64_t id, int64_t od) const override { return d->ziva(id, od); }
    std::vector<Ziva> zive(const std::string &tabulka, int64_t teraz, int64_t od,
                           int64_t kolko) const override {
        return d->zive(tabulka, teraz, od, kolko);
    }
    int64_t pocet_zivych(const std::string &tabulka, int64_t teraz) const override {
        return d->pocet_zivych(tabulka, teraz);
    }
    int64_t zive_z_adresy(const std::string &adresa, int64_t teraz) const override {
        return d->zive_z_adresy(adresa, teraz);
    }
    void zije() const override { d->zije(); }
    void ohlas(const std::string &sprava) const override { d->ohlas(sprava); }
    // News that another server's commit changed a ten, and news that news
    // may have been missed, each make the tens be read again; the rest is
    // the listener's.
    uint64_t zmeny_zvonka() const override { return d->zmeny_zvonka(); }
    void pocuvaj(const std::function<void(const std::string &)> &na_spravu,
                 const std::atomic<bool> &dost) const override {
        d->pocuvaj(
            [&](const std::string &s) {
                const bool nasa = s.size() > 2 && s[0] == sprava_desiatky && s[1] == ' ';
                if ((nasa && s != novinka()) || s == std::string(1, sprava_znova)) {
                    std::lock_guard z(m);
                    ++obdobie;
                    for (auto &[_, x] : t) x.cele = false;
                }
                if (!nasa) na_spravu(s);
            },
            dost);
    }
    int64_t uprac(int64_t pred, int64_t dosli, int64_t najviac) const override {
        return d->uprac(pred, dosli, najviac);
    }
};

} // namespace

std::shared_ptr<Databaza> desiatky(std::shared_ptr<Databaza> d, std::string ja) {
    return std::make_shared<Desiatky>(std::move(d), std::move(ja));
}
