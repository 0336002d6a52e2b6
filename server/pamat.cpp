// SPDX-License-Identifier: MIT
// The database in memory: the port's promises kept with no file, for the
// tests of the submission core and of the ranking in their own process.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "server/databaza.h"
#include "server/hraci.h"
#include "topten/desat.h"

namespace {

// The whole state of the store behind one mutex. A ticket enters `listky`, its game's lines gather
// in `zive`, and storing its result marks the ticket used, files the result in `vysledky` and
// drops the lines; hiding moves a result from there to `skryte`, and unhiding moves it back.
// VPamati locks `m` once in each public call that touches this state, and the helpers here rely on
// that lock. The mutex is not recursive, so a helper that locked it again would deadlock.
struct Pamat {
    std::mutex m;
    std::map<std::string, Listok> listky;
    using Rad = std::vector<std::pair<std::string, Overeny>>; // with their tickets, in order
    // Each table stays sorted by `pred`, so a result's index plus one is its place. Both inserting
    // and unhiding keep this order.
    std::map<std::string, Rad> vysledky;                      // by table
    const Rad &rad(const std::string &tabulka) const {
        // One shared empty table stands in for an unknown one, so that reading never adds an entry
        // to the map. The reference returned is good only while the lock is held.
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
        // The expiry is exclusive: a ticket with `plati_do` 100 is in play at 99 and no longer at
        // 100, the same bound at which `podaj` answers that it has expired.
        const auto t = listky.find(l);
        return t != listky.end() && !t->second.pouzity && t->second.plati_do > teraz;
    }
    // An ended game's lines let go.
    void pusti(const std::string &l) {
        // Only the text goes. The entry and its `dlzka` stay, so the ticket still shows as having
        // had a live game.
        if (auto i = zive.find(l); i != zive.end()) i->second.z.riadky.clear();
    }
    // Players: their public id, their last result, why they are banned.
    struct Hrac {
        std::string hrac;
        int64_t naposledy = 0;
        std::optional<std::string> zakaz;
    };
    // An entry is made when a result with an owner is stored, so a player without one can't be
    // found for a ban.
    std::map<std::string, Hrac> hraci;       // by the hash of their key
    // An entry isn't removed when its hold lapses: `drzi` just stops counting it, and the next to
    // earn the name overwrites it.
    std::map<std::string, std::string> mena; // folded names, by whom they are held
    // Hidden results, with their tickets: 1 by the operator, 2 with a ban.
    struct Skryty {
        std::string listok;
        Overeny v;
        // The reason decides what lifting a ban brings back: only results marked 2 return, and
        // those the operator hid one by one stay hidden.
        int preco = 1;
    };
    std::vector<Skryty> skryte;
    std::vector<Zasah> zasahy;
    std::map<std::string, uint32_t> semienka; // by table
    // Who holds `meno` at `teraz`; empty: no one.
    std::string drzi(const std::string &meno, int64_t teraz) const {
        const auto i = mena.find(meno);
        if (i == mena.end()) return {};
        const auto h = hraci.find(i->second);
        // The hold is measured from the player's last result, not from when the name was won, so
        // any new result of theirs prolongs all the names they hold.
        return h != hraci.end() && h->second.naposledy > teraz - rezervacia_sekund ? i->second : "";
    }
};

// A result as it is served: a blanked name shown so.
Overeny von(Overeny v) {
    if (v.bez_mena) v.meno = bez_mena;
    return v;
}

// The game's rule, the earlier (a smaller id) first among equals.
bool pred(const Overeny &a, const Overeny &b) {
    // Asked both ways round, because neither being better means a tie; the id then settles it.
    // This gives the strict order that `upper_bound` needs, with no two stored results equal.
    if (lepsi(a.dni, a.penazi, b.dni, b.penazi)) return true;
    if (lepsi(b.dni, b.penazi, a.dni, a.penazi)) return false;
    return a.id < b.id;
}

int64_t miesto(const Pamat &p, const Overeny &v) {
    int64_t n = 1;
    // Adds one for each result ahead of `v`. A result is never ahead of itself, so the answer is
    // the same whether or not `v` is stored yet: with three better ones it is 4.
    for (const auto &[l, u] : p.rad(v.tabulka)) n += pred(u, v);
    return n;
}

// The methods are const yet change the data, since a const `shared_ptr` still points to a mutable
// Pamat. The helpers `prepis_po`, `hraju` and `najdi_pokus` take no lock and must be called with
// it held.
class VPamati final : public Databaza {
    std::shared_ptr<Pamat> p;

    // The results stored after `u`, in its table, their tables rewritten.
    void prepis_po(const Overeny &u, const std::function<Prepis(const Overeny &)> &prepis) const {
        // A recording carries the table as it stood just before its own result was stored, so only
        // results with a larger id can show `u`. They are passed `false` because the recording
        // being rewritten is not `u`'s own.
        const Prepis f = prepis(u);
        for (auto &[l, x] : p->vysledky[u.tabulka])
            if (x.id > u.id)
                if (const auto n = f(x.nahravka, false)) x.nahravka = *n;
    }

    auto hraju(const std::string &tabulka, int64_t teraz) const {
        std::vector<Ziva> v;
        for (const auto &[l, x] : p->zive) {
            // A game whose reports have counted no reads yet is left out, as is one whose ticket
            // was used or has expired.
            if (x.tabulka != tabulka || !p->hra_sa(l, teraz) || x.citani == 0) continue;
            v.push_back(x.z);
            // Lists carry no recorded text; the lines are to be had through `ziva` or
            // `ziva_listka`.
            v.back().riadky.clear();
        }
        return v;
    }

  public:
    explicit VPamati(std::shared_ptr<Pamat> p) : p(std::move(p)) {}

    bool novy_listok(const Listok &l) const override {
        std::lock_guard z(p->m);
        // Outside the world's table an owner gets one ticket per table, used or not. The check and
        // the insert share one lock, so of two simultaneous requests one gets false, and
        // `listok_dna` then looks up the other's ticket.
        if (l.tabulka != tabulka_sveta && !l.vlastnik.empty() && najdi_pokus(l.tabulka, l.vlastnik))
            return false;
        p->listky[l.id] = l;
        return true;
    }
    const Listok *najdi_pokus(const std::string &t, const std::string &v) const {
        // The pointer leads into the map, so it must be used or copied before the lock is
        // released.
        for (const auto &[id, l] : p->listky)
            if (l.tabulka == t && l.vlastnik == v) return &l;
        return nullptr;
    }
    std::optional<Listok> pokus(const std::string &t, const std::string &v) const override {
        std::lock_guard z(p->m);
        const Listok *l = najdi_pokus(t, v);
        if (!l) return std::nullopt;
        Listok x = *l;
        // Worked out at each reading rather than stored, so the copy kept in `listky` isn't to be
        // trusted for it.
        x.zivy = p->zive.contains(x.id);
        return x;
    }
    uint32_t seed_tabulky(const std::string &t, uint32_t navrh) const override {
        std::lock_guard z(p->m);
        // `emplace` leaves an existing value alone, so the first proposal wins: after 7, a
        // proposal of 9 also gets 7, and all players of a table share one seed.
        return p->semienka.emplace(t, navrh).first->second;
    }
    std::vector<std::string> tabulky_hraca(const std::string &h,
                                           const std::string &predpona) const override {
        std::lock_guard z(p->m);
        std::vector<std::string> v;
        for (const auto &[t, r] : p->vysledky)
            if (t.starts_with(predpona) &&
                std::any_of(r.begin(), r.end(), [&](const auto &x) { return x.second.hrac == h; }))
                v.push_back(t);
        return v;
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
        // Checking and marking under one lock lets just one of two concurrent submissions through;
        // the other gets nothing, and `podaj` answers that the ticket was used.
        if (i == p->listky.end() || i->second.pouzity) return std::nullopt;
        i->second.pouzity = true;
        Overeny u = v;
        u.id = ++p->id;
        // The owner is taken from the ticket, whatever the caller filled in.
        u.vlastnik = i->second.vlastnik;
        u.hrac = u.vlastnik.empty() ? "" : hrac(u.vlastnik);
        const std::string drzi = u.zlozene.empty() ? "" : p->drzi(u.zlozene, u.cas);
        // A name held by someone else doesn't refuse the result. It is stored with the name as
        // typed and a flag, and `von` swaps the name on the way out. A result without an owner is
        // blanked too if the name is held.
        u.bez_mena = !drzi.empty() && drzi != u.vlastnik;
        if (!u.vlastnik.empty()) {
            auto &h = p->hraci[u.vlastnik];
            h.hrac = u.hrac;
            // The maximum keeps a result with an earlier time from shortening the hold on the
            // player's names.
            h.naposledy = std::max(h.naposledy, u.cas);
        }
        Pamat::Rad &r = p->vysledky[u.tabulka];
        const auto kde =
            std::upper_bound(r.begin(), r.end(), u,
                             [](const Overeny &a, const auto &b) { return pred(a, b.second); });
        r.insert(kde, {l, u});
        p->pusti(l);
        const int64_t m = ::miesto(*p, u);
        // Only the world's ten hold names.
        if (!u.vlastnik.empty() && !u.zlozene.empty() && drzi.empty() &&
            u.tabulka == tabulka_sveta && m <= static_cast<int64_t>(pocet_zaznamov))
            p->mena[u.zlozene] = u.vlastnik;
        return Ulozeny{u.id, m, u.bez_mena};
    }
    void spotrebuj(const std::string &l) const override {
        std::lock_guard z(p->m);
        // Used, but with no result stored: a later submission is refused as a repeat, and `podany`
        // finds nothing to point it to.
        if (auto i = p->listky.find(l); i != p->listky.end()) i->second.pouzity = true;
        p->pusti(l);
    }
    std::vector<Overeny> poradie(const std::string &tabulka, int64_t od,
                                 int64_t kolko) const override {
        std::lock_guard z(p->m);
        const Pamat::Rad &r = p->rad(tabulka);
        std::vector<Overeny> v;
        // `od` counts from 0: 10 with `kolko` 10 gives places 11 to 20, fewer if the table ends
        // sooner.
        for (int64_t i = od; i < od + kolko && i < static_cast<int64_t>(r.size()); ++i)
            v.push_back(von(r[static_cast<size_t>(i)].second));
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
                if (u.id == id) return von(u);
        return std::nullopt;
    }
    std::optional<Overeny> podany(const std::string &listok) const override {
        std::lock_guard z(p->m);
        for (const auto &[t, r] : p->vysledky)
            for (const auto &[l, u] : r)
                if (l == listok) return von(u);
        return std::nullopt;
    }
    int64_t miesto(const Overeny &v) const override {
        std::lock_guard z(p->m);
        return ::miesto(*p, v);
    }
    std::vector<Overeny> hraca(const std::string &tabulka, const std::string &h, int64_t od,
                               int64_t kolko) const override {
        std::lock_guard z(p->m);
        std::vector<Overeny> v;
        // `od` goes down only on this player's results, since `&&` stops before it on others. With
        // `od` 2 the first two matches are skipped (2, then 1) and the third, at 0, is taken.
        for (const auto &[l, u] : p->rad(tabulka))
            if (u.hrac == h && od-- <= 0 && static_cast<int64_t>(v.size()) < kolko)
                v.push_back(von(u));
        return v;
    }
    int64_t pocet_hraca(const std::string &tabulka, const std::string &h) const override {
        std::lock_guard z(p->m);
        const auto &r = p->rad(tabulka);
        return std::count_if(r.begin(), r.end(), [&](const auto &x) { return x.second.hrac == h; });
    }
    std::optional<std::string> zakaz(const std::string &vlastnik) const override {
        std::lock_guard z(p->m);
        const auto i = p->hraci.find(vlastnik);
        return i == p->hraci.end() ? std::nullopt : i->second.zakaz;
    }
    void zasiahni(const Zasah &z,
                  const std::function<Prepis(const Overeny &)> &prepis) const override {
        std::lock_guard zamok(p->m);
        // Hidden: moved aside, the later results' tables rewritten.
        auto skry = [&](const std::function<bool(const Overeny &)> &ktore, int preco) {
            for (auto &[t, r] : p->vysledky)
                for (auto i = r.begin(); i != r.end();) {
                    if (!ktore(i->second)) {
                        ++i;
                        continue;
                    }
                    // Must come before the erase, while `i` still points at the result. Only
                    // recording texts change and nothing moves, so the iterator stays good.
                    prepis_po(i->second, prepis);
                    p->skryte.push_back({i->first, i->second, preco});
                    i = r.erase(i);
                }
        };
        auto odkry = [&](const std::function<bool(const Pamat::Skryty &)> &ktore) {
            for (auto i = p->skryte.begin(); i != p->skryte.end();) {
                if (!ktore(*i)) {
                    ++i;
                    continue;
                }
                // The result returns with its old id, so it takes its old place among equals: id 3
                // goes back ahead of an equal id 5. Tables rewritten when it was hidden are not
                // restored.
                Pamat::Rad &r = p->vysledky[i->v.tabulka];
                const Overeny &u = i->v;
                r.insert(std::upper_bound(
                             r.begin(), r.end(), u,
                             [](const Overeny &a, const auto &b) { return pred(a, b.second); }),
                         {i->listok, u});
                i = p->skryte.erase(i);
            }
        };
        // Relies on the enum's order: kinds up to `premenuj` name a result by number, while a ban
        // names a player, whose id must not reach `stoll`.
        const int64_t id = z.co <= Zasah::Co::premenuj ? std::stoll(z.ciel) : 0;
        switch (z.co) {
        case Zasah::Co::skry: {
            bool je = false;
            // `je` remembers that a match was seen, and the value after the comma is the answer
            // for this result alone. Returning `je` itself would hide everything after the match
            // as well.
            skry([&](const Overeny &u) { return je = je || u.id == id, u.id == id; }, 1);
            if (!je) throw Nezname("no such result: " + z.ciel);
            break;
        }
        case Zasah::Co::odkry: {
            bool je = false;
            odkry([&](const Pamat::Skryty &x) { return je = je || x.v.id == id, x.v.id == id; });
            if (!je) throw Nezname("no hidden result " + z.ciel);
            break;
        }
        case Zasah::Co::premenuj: {
            Overeny *u = nullptr;
            std::string *listok = nullptr;
            for (auto &[t, r] : p->vysledky)
                for (auto &[l, x] : r)
                    if (x.id == id) u = &x, listok = &l;
            for (auto &x : p->skryte)
                if (x.v.id == id) u = &x.v, listok = &x.listok;
            if (!u) throw Nezname("no such result: " + z.ciel);
            (void)listok;
            // Must run before `bez_mena` is set: `prepis_mena` searches for the name as shown, and
            // once that is the blank one it leaves the tables untouched.
            prepis_po(*u, prepis);
            if (const auto n = prepis(*u)(u->nahravka, true)) u->nahravka = *n;
            // The name is freed only if this result's owner holds it; another player's hold on the
            // same name stays.
            const auto m = p->mena.find(zlozene(u->meno));
            if (m != p->mena.end() && m->second == u->vlastnik) p->mena.erase(m);
            u->bez_mena = true;
            break;
        }
        case Zasah::Co::zakaz:
        case Zasah::Co::odzakaz: {
            auto h = std::find_if(p->hraci.begin(), p->hraci.end(),
                                  [&](const auto &x) { return x.second.hrac == z.ciel; });
            if (h == p->hraci.end()) throw Nezname("no such player: " + z.ciel);
            // Bans come by public id but results are matched by owner key, so the key is fetched
            // here.
            const std::string vlastnik = h->first;
            if (z.co == Zasah::Co::zakaz) {
                h->second.zakaz = z.preco;
                skry([&](const Overeny &u) { return u.vlastnik == vlastnik; }, 2);
            } else {
                h->second.zakaz.reset();
                odkry([&](const Pamat::Skryty &x) {
                    return x.preco == 2 && x.v.vlastnik == vlastnik;
                });
            }
            break;
        }
        }
        // Reached only when the action succeeded: an unknown target throws earlier and leaves no
        // record.
        p->zasahy.push_back(z);
        p->zasahy.back().preco = z.preco;
    }
    std::vector<Zasah> zasahy() const override {
        std::lock_guard z(p->m);
        return p->zasahy;
    }
    std::optional<int64_t> pripis(const Davka &b) const override {
        std::lock_guard z(p->m);
        auto i = p->zive.find(b.listok);
        if (i == p->zive.end()) {
            // A ticket's first batch must start at 0; it also fixes the game's address and table,
            // which later batches don't change.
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
        // Skips what the caller already has: of 150 bytes, `od` 120 leaves the last 30. An offset
        // past the end leaves no text, but the other fields still come.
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
            // Latest activity first; the newer game wins a tie, so that pages come out in a steady
            // order.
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
        // Counted over all tables and, unlike in `hraju`, including games with no reads yet.
        for (const auto &[l, x] : p->zive) n += x.adresa == adresa && p->hra_sa(l, teraz);
        return n;
    }
    void zije() const override {}
    uint64_t zmeny_zvonka() const override { return 0; } // no one else has it
    int64_t uprac(int64_t pred_, int64_t dosli, int64_t najviac) const override {
        std::lock_guard z(p->m);
        // Two cutoffs: games whose ticket expired before `dosli` lose their lines but stay listed,
        // while below, unused tickets expired before `pred_` go altogether.
        for (auto &[l, x] : p->zive)
            if (const auto t = p->listky.find(l);
                t != p->listky.end() && t->second.plati_do < dosli)
                x.z.riadky.clear();
        int64_t n = 0;
        for (auto i = p->listky.begin(); i != p->listky.end() && n < najviac;) {
            // Used tickets are kept, so a repeat is still recognized as one instead of becoming
            // unknown.
            if (!i->second.pouzity && i->second.plati_do < pred_) {
                // The live game goes with its ticket, or it would stay behind with nothing left to
                // clear it. At most `najviac` go per call: with three due and a limit of 2, it
                // returns 2, and 1 the next time.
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
    // Returns at once without looking at the stop flag, so a caller can't count on it to block.
    void pocuvaj(const std::function<void(const std::string &)> &,
                 const std::atomic<bool> &) const override {}
};

} // namespace

// Each call gives a separate, empty store, freed with the last copy of the returned pointer.
std::shared_ptr<Databaza> pamat() {
    auto p = std::make_shared<Pamat>();
    return std::make_shared<VPamati>(p);
}
