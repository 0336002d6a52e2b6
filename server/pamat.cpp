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

// Builds a Databaza whose functions are closures over one shared Pamat, which lives as long as any
// of them does. All but the empty `zije` hold its mutex for the whole call, so a check and the
// change that follows it are one step. A ticket is issued unspent, then spent by a stored result
// or by `spotrebuj`. Results stay sorted by `pred`, so an index in the vector is a rank less one,
// and live games hang on the ticket's id.
struct Pamat {
    std::mutex m;
    std::map<std::string, Listok> listky;
    std::vector<std::pair<std::string, Overeny>>
        vysledky; // with their tickets, in the game's order
    int64_t id = 0;
    std::map<std::string, Ziva> zive; // by ticket
    int64_t id_zivej = 0;
};

// The game's rule, the earlier (a smaller id) first among equals.
bool pred(const Overeny &a, const Overeny &b) {
    if (lepsi(a.dni, a.penazi, b.dni, b.penazi)) return true;
    if (lepsi(b.dni, b.penazi, a.dni, a.penazi)) return false;
    return a.id < b.id;
}

// One more than the results strictly ahead of `v`, which need not be stored; a stored one never
// counts itself. The caller must hold the mutex.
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
        // Of two submissions racing with one ticket, the second finds it spent and gets nothing,
        // which `podaj` answers as a reused ticket.
        if (i == p->listky.end() || i->second.pouzity) return std::nullopt;
        i->second.pouzity = true;
        Overeny u = v;
        // The id comes before the search, as `pred` breaks ties by it: the newest has the largest
        // and lands after its equals.
        u.id = ++p->id;
        const auto kde =
            std::upper_bound(p->vysledky.begin(), p->vysledky.end(), u,
                             [](const Overeny &a, const auto &b) { return pred(a, b.second); });
        p->vysledky.insert(kde, {l, u});
        // This is the free function; `d.miesto` would lock the mutex already held here.
        return Ulozeny{u.id, miesto(*p, u)};
    };
    d.spotrebuj = [p](const std::string &l) {
        std::lock_guard z(p->m);
        if (auto i = p->listky.find(l); i != p->listky.end()) i->second.pouzity = true;
    };
    d.poradie = [p](int64_t od, int64_t kolko) {
        std::lock_guard z(p->m);
        std::vector<Overeny> v;
        // A range past the end is cut short: of 5 results, `od` 3 and `kolko` 10 give the last 2.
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
    d.pripis = [p](const std::string &l, int64_t od, const std::string &riadky, int64_t den,
                   int64_t ostava, int64_t teraz) -> std::optional<int64_t> {
        std::lock_guard z(p->m);
        auto i = p->zive.find(l);
        if (i == p->zive.end()) {
            // `od` is the length the sender believes is held. With 120 bytes stored only 120 is
            // taken, so a repeated or skipped piece changes nothing and returns nothing; a new
            // game must start at 0.
            if (od != 0) return std::nullopt;
            i = p->zive.emplace(l, Ziva{++p->id_zivej, l, teraz, teraz, 0, 0, {}}).first;
        } else if (static_cast<int64_t>(i->second.riadky.size()) != od) {
            return std::nullopt;
        }
        Ziva &v = i->second;
        v.riadky += riadky;
        v.posledne = teraz;
        v.den = den;
        v.ostava = ostava;
        return v.id;
    };
    d.ziva_listka = [p](const std::string &l) -> std::optional<Ziva> {
        std::lock_guard z(p->m);
        const auto i = p->zive.find(l);
        if (i == p->zive.end()) return std::nullopt;
        return i->second;
    };
    d.ziva = [p](int64_t id) -> std::optional<Ziva> {
        std::lock_guard z(p->m);
        for (const auto &[l, v] : p->zive)
            if (v.id == id) return v;
        return std::nullopt;
    };
    d.zive = [p](int64_t teraz, int64_t najviac) {
        std::lock_guard z(p->m);
        std::vector<Ziva> v;
        for (const auto &[l, x] : p->zive) {
            const auto t = p->listky.find(l);
            // A ticket expiring exactly at `teraz` has expired, as in `podaj`.
            if (t == p->listky.end() || t->second.pouzity || t->second.plati_do <= teraz) continue;
            v.push_back(x);
            // Only the copy loses its text; `d.ziva` still returns it whole.
            v.back().riadky.clear();
        }
        // Sorted before the cut, so that the oldest games are the ones dropped.
        std::sort(v.begin(), v.end(), [](const Ziva &a, const Ziva &b) { return a.id > b.id; });
        if (static_cast<int64_t>(v.size()) > najviac) v.resize(static_cast<size_t>(najviac));
        return v;
    };
    d.zije = [] {};
    d.uprac = [p](int64_t pred_, int64_t najviac) {
        std::lock_guard z(p->m);
        int64_t n = 0;
        for (auto i = p->listky.begin(); i != p->listky.end() && n < najviac;) {
            // Spent tickets stay, or a recording sent again would be told its ticket is unknown
            // rather than where its result is.
            if (!i->second.pouzity && i->second.plati_do < pred_) {
                // The live game goes first, while the ticket's node still holds the key.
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
