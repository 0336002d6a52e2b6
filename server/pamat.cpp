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
    std::vector<std::pair<std::string, Overeny>>
        vysledky; // with their tickets, in the game's order
    int64_t id = 0;
    struct Zivy {
        Ziva z;
        std::string adresa;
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
    for (const auto &[l, u] : p.vysledky) n += pred(u, v);
    return n;
}

} // namespace

Databaza pamat() {
    auto p = std::make_shared<Pamat>();
    Databaza d;
    d.novy_listok = [p](const Listok &l) {
        std::lock_guard z(p->m);
        p->listky[l.id] = l;
    };
    d.listok = [p](const std::string &id) -> std::optional<Listok> {
        std::lock_guard z(p->m);
        const auto i = p->listky.find(id);
        if (i == p->listky.end()) return std::nullopt;
        return i->second;
    };
    d.uloz = [p](const std::string &l, const Overeny &v) -> std::optional<Ulozeny> {
        std::lock_guard z(p->m);
        const auto i = p->listky.find(l);
        if (i == p->listky.end() || i->second.pouzity) return std::nullopt;
        i->second.pouzity = true;
        Overeny u = v;
        u.id = ++p->id;
        const auto kde =
            std::upper_bound(p->vysledky.begin(), p->vysledky.end(), u,
                             [](const Overeny &a, const auto &b) { return pred(a, b.second); });
        p->vysledky.insert(kde, {l, u});
        p->pusti(l);
        return Ulozeny{u.id, miesto(*p, u)};
    };
    d.spotrebuj = [p](const std::string &l) {
        std::lock_guard z(p->m);
        if (auto i = p->listky.find(l); i != p->listky.end()) i->second.pouzity = true;
        p->pusti(l);
    };
    d.poradie = [p](int64_t od, int64_t kolko) {
        std::lock_guard z(p->m);
        std::vector<Overeny> v;
        for (int64_t i = od; i < od + kolko && i < static_cast<int64_t>(p->vysledky.size()); ++i)
            v.push_back(p->vysledky[static_cast<size_t>(i)].second);
        return v;
    };
    d.pocet = [p] {
        std::lock_guard z(p->m);
        return static_cast<int64_t>(p->vysledky.size());
    };
    d.vysledok = [p](int64_t id) -> std::optional<Overeny> {
        std::lock_guard z(p->m);
        for (const auto &[l, u] : p->vysledky)
            if (u.id == id) return u;
        return std::nullopt;
    };
    d.podany = [p](const std::string &listok) -> std::optional<Overeny> {
        std::lock_guard z(p->m);
        for (const auto &[l, u] : p->vysledky)
            if (l == listok) return u;
        return std::nullopt;
    };
    d.miesto = [p](const Overeny &v) {
        std::lock_guard z(p->m);
        return miesto(*p, v);
    };
    d.pripis = [p](const Davka &b) -> std::optional<int64_t> {
        std::lock_guard z(p->m);
        auto i = p->zive.find(b.listok);
        if (i == p->zive.end()) {
            if (b.od != 0) return std::nullopt;
            Pamat::Zivy n{{++p->id_zivej, b.listok, b.teraz, b.teraz, 0, 0, {}, 0}, b.adresa, 0};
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
    };
    d.ziva_listka = [p](const std::string &l, int64_t od) -> std::optional<Ziva> {
        std::lock_guard z(p->m);
        const auto i = p->zive.find(l);
        if (i == p->zive.end()) return std::nullopt;
        Ziva r = i->second.z;
        r.riadky.erase(0, static_cast<size_t>(
                              std::clamp<int64_t>(od, 0, static_cast<int64_t>(r.riadky.size()))));
        return r;
    };
    d.ziva = [p](int64_t id, int64_t od) -> std::optional<Ziva> {
        std::lock_guard z(p->m);
        for (const auto &[l, v] : p->zive)
            if (v.z.id == id) {
                Ziva r = v.z;
                r.riadky.erase(0, static_cast<size_t>(std::clamp<int64_t>(
                                      od, 0, static_cast<int64_t>(r.riadky.size()))));
                return r;
            }
        return std::nullopt;
    };
    auto hraju = [p](int64_t teraz) {
        std::vector<Ziva> v;
        for (const auto &[l, x] : p->zive) {
            if (!p->hra_sa(l, teraz) || x.citani == 0) continue;
            v.push_back(x.z);
            v.back().riadky.clear();
        }
        return v;
    };
    d.zive = [p, hraju](int64_t teraz, int64_t od, int64_t kolko) {
        std::lock_guard z(p->m);
        std::vector<Ziva> v = hraju(teraz);
        std::sort(v.begin(), v.end(), [](const Ziva &a, const Ziva &b) {
            return a.posledne != b.posledne ? a.posledne > b.posledne : a.id > b.id;
        });
        v.erase(v.begin(), v.begin() + std::clamp<int64_t>(od, 0, static_cast<int64_t>(v.size())));
        if (static_cast<int64_t>(v.size()) > kolko) v.resize(static_cast<size_t>(kolko));
        return v;
    };
    d.pocet_zivych = [p, hraju](int64_t teraz) {
        std::lock_guard z(p->m);
        return static_cast<int64_t>(hraju(teraz).size());
    };
    d.zive_z_adresy = [p](const std::string &adresa, int64_t teraz) {
        std::lock_guard z(p->m);
        int64_t n = 0;
        for (const auto &[l, x] : p->zive) n += x.adresa == adresa && p->hra_sa(l, teraz);
        return n;
    };
    d.zije = [] {};
    d.uprac = [p](int64_t pred_, int64_t dosli, int64_t najviac) {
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
    };
    return d;
}
