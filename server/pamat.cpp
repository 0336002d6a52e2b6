// SPDX-License-Identifier: MIT
// The database in memory: the port's promises kept with no file, for the
// tests of the submission core and of the ranking in their own process.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "server/databaza.h"
#include "topten/desat.h"

namespace {

struct Pamat {
    std::mutex m;
    std::map<std::string, Listok> listky;
    using Rad = std::vector<std::pair<std::string, Overeny>>; // with their tickets, in order
    std::map<std::string, Rad> vysledky;                      // by table
    const Rad &rad(const std::string &tabulka) const {
        static const Rad ziadny;
        const auto i = vysledky.find(tabulka);
        return i == vysledky.end() ? ziadny : i->second;
    }
    int64_t id = 0;
    struct Zivy {
        Ziva z;
        std::string adresa, tabulka;
        int64_t citani = 0;
    };
    std::map<std::string, Zivy> zive; // by ticket
    int64_t id_zivej = 0;
    // A game in progress: its ticket still counts and holds no result.
    bool hra_sa(const std::string &l, int64_t teraz) const {
        const auto t = listky.find(l);
        return t != listky.end() && !t->second.pouzity && t->second.plati_do > teraz;
    }
    // An ended game's lines let go.
    void pusti(const std::string &l) {
        if (auto i = zive.find(l); i != zive.end()) i->second.z.riadky.clear();
    }
};

// The game's rule, the earlier (a smaller id) first among equals.
bool pred(const Overeny &a, const Overeny &b) {
    if (lepsi(a.dni, a.penazi, b.dni, b.penazi)) return true;
    if (lepsi(b.dni, b.penazi, a.dni, a.penazi)) return false;
    return a.id < b.id;
}

int64_t miesto(const Pamat &p, const Overeny &v) {
    int64_t n = 1;
    for (const auto &[l, u] : p.rad(v.tabulka)) n += pred(u, v);
    return n;
}

class VPamati final : public Databaza {
    std::shared_ptr<Pamat> p;

    auto hraju(const std::string &tabulka, int64_t teraz) const {
        std::vector<Ziva> v;
        for (const auto &[l, x] : p->zive) {
            if (x.tabulka != tabulka || !p->hra_sa(l, teraz) || x.citani == 0) continue;
            v.push_back(x.z);
            v.back().riadky.clear();
        }
        return v;
    }

  public:
    explicit VPamati(std::shared_ptr<Pamat> p) : p(std::move(p)) {}

    void novy_listok(const Listok &l) const override {
        std::lock_guard z(p->m);
        p->listky[l.id] = l;
    }
    std::optional<Listok> listok(const std::string &id) const override {
        std::lock_guard z(p->m);
        const auto i = p->listky.find(id);
        if (i == p->listky.end()) return std::nullopt;
        Listok l = i->second;
        l.zivy = p->zive.contains(id);
        return l;
    }
    std::optional<Ulozeny> uloz(const std::string &l, const Overeny &v) const override {
        std::lock_guard z(p->m);
        const auto i = p->listky.find(l);
        if (i == p->listky.end() || i->second.pouzity) return std::nullopt;
        i->second.pouzity = true;
        Overeny u = v;
        u.id = ++p->id;
        Pamat::Rad &r = p->vysledky[u.tabulka];
        const auto kde =
            std::upper_bound(r.begin(), r.end(), u,
                             [](const Overeny &a, const auto &b) { return pred(a, b.second); });
        r.insert(kde, {l, u});
        p->pusti(l);
        return Ulozeny{u.id, ::miesto(*p, u)};
    }
    void spotrebuj(const std::string &l) const override {
        std::lock_guard z(p->m);
        if (auto i = p->listky.find(l); i != p->listky.end()) i->second.pouzity = true;
        p->pusti(l);
    }
    std::vector<Overeny> poradie(const std::string &tabulka, int64_t od,
                                 int64_t kolko) const override {
        std::lock_guard z(p->m);
        const Pamat::Rad &r = p->rad(tabulka);
        std::vector<Overeny> v;
        for (int64_t i = od; i < od + kolko && i < static_cast<int64_t>(r.size()); ++i)
            v.push_back(r[static_cast<size_t>(i)].second);
        return v;
    }
    int64_t pocet(const std::string &tabulka) const override {
        std::lock_guard z(p->m);
        return static_cast<int64_t>(p->rad(tabulka).size());
    }
    std::optional<Overeny> vysledok(int64_t id) const override {
        std::lock_guard z(p->m);
        for (const auto &[t, r] : p->vysledky)
            for (const auto &[l, u] : r)
                if (u.id == id) return u;
        return std::nullopt;
    }
    std::optional<Overeny> podany(const std::string &listok) const override {
        std::lock_guard z(p->m);
        for (const auto &[t, r] : p->vysledky)
            for (const auto &[l, u] : r)
                if (l == listok) return u;
        return std::nullopt;
    }
    int64_t miesto(const Overeny &v) const override {
        std::lock_guard z(p->m);
        return ::miesto(*p, v);
    }
    std::optional<int64_t> pripis(const Davka &b) const override {
        std::lock_guard z(p->m);
        auto i = p->zive.find(b.listok);
        if (i == p->zive.end()) {
            if (b.od != 0) return std::nullopt;
            Pamat::Zivy n{
                {++p->id_zivej, b.listok, b.teraz, b.teraz, 0, 0, {}, 0}, b.adresa, b.tabulka, 0};
            i = p->zive.emplace(b.listok, n).first;
        } else if (i->second.z.dlzka != b.od) {
            return std::nullopt;
        }
        Ziva &v = i->second.z;
        v.riadky += b.riadky;
        v.dlzka += static_cast<int64_t>(b.riadky.size());
        v.posledne = b.teraz;
        v.den = b.den;
        v.ostava = b.ostava;
        i->second.citani = b.citani;
        return v.id;
    }
    std::optional<Ziva> ziva_listka(const std::string &l, int64_t od) const override {
        std::lock_guard z(p->m);
        const auto i = p->zive.find(l);
        if (i == p->zive.end()) return std::nullopt;
        Ziva r = i->second.z;
        r.riadky.erase(0, static_cast<size_t>(
                              std::clamp<int64_t>(od, 0, static_cast<int64_t>(r.riadky.size()))));
        return r;
    }
    std::optional<Ziva> ziva(int64_t id, int64_t od) const override {
        std::lock_guard z(p->m);
        for (const auto &[l, v] : p->zive)
            if (v.z.id == id) {
                Ziva r = v.z;
                r.riadky.erase(0, static_cast<size_t>(std::clamp<int64_t>(
                                      od, 0, static_cast<int64_t>(r.riadky.size()))));
                return r;
            }
        return std::nullopt;
    }
    std::vector<Ziva> zive(const std::string &tabulka, int64_t teraz, int64_t od,
                           int64_t kolko) const override {
        std::lock_guard z(p->m);
        std::vector<Ziva> v = hraju(tabulka, teraz);
        std::sort(v.begin(), v.end(), [](const Ziva &a, const Ziva &b) {
            return a.posledne != b.posledne ? a.posledne > b.posledne : a.id > b.id;
        });
        v.erase(v.begin(), v.begin() + std::clamp<int64_t>(od, 0, static_cast<int64_t>(v.size())));
        if (static_cast<int64_t>(v.size()) > kolko) v.resize(static_cast<size_t>(kolko));
        return v;
    }
    int64_t pocet_zivych(const std::string &tabulka, int64_t teraz) const override {
        std::lock_guard z(p->m);
        return static_cast<int64_t>(hraju(tabulka, teraz).size());
    }
    int64_t zive_z_adresy(const std::string &adresa, int64_t teraz) const override {
        std::lock_guard z(p->m);
        int64_t n = 0;
        for (const auto &[l, x] : p->zive) n += x.adresa == adresa && p->hra_sa(l, teraz);
        return n;
    }
    void zije() const override {}
    uint64_t zmeny_zvonka() const override { return 0; } // no one else has it
    int64_t uprac(int64_t pred_, int64_t dosli, int64_t najviac) const override {
        std::lock_guard z(p->m);
        for (auto &[l, x] : p->zive)
            if (const auto t = p->listky.find(l);
                t != p->listky.end() && t->second.plati_do < dosli)
                x.z.riadky.clear();
        int64_t n = 0;
        for (auto i = p->listky.begin(); i != p->listky.end() && n < najviac;) {
            if (!i->second.pouzity && i->second.plati_do < pred_) {
                p->zive.erase(i->first);
                i = p->listky.erase(i);
                ++n;
            } else {
                ++i;
            }
        }
        return n;
    }
    // One server is the world: no one to tell, nothing to hear.
    void ohlas(const std::string &) const override {}
    void pocuvaj(const std::function<void(const std::string &)> &,
                 const std::atomic<bool> &) const override {}
};

} // namespace

std::shared_ptr<Databaza> pamat() {
    auto p = std::make_shared<Pamat>();
    return std::make_shared<VPamati>(p);
}
