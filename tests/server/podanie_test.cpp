// SPDX-License-Identifier: MIT
// The submission core in the test's own process, on the database in memory,
// on SQLite and on the PostgreSQL of VANDROLA_PG when there is one: every
// verdict, the ranking of ties as the game's own table ranks them, the live
// games, and the routes against their published description.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#ifdef VANDROLA_POSTGRES
#include <libpq-fe.h>
#endif

#include "protokol/protokol.h"
#include "server/api.h"
#include "server/podanie.h"
#include "server/zive.h"
#include "tests/server/databazy.h"
#include "tests/spolocne/hrac.h"
#include "topten/desat.h"

extern const char OPENAPI[];

namespace {

const int64_t TERAZ = 1800000000;

// The real core, or one that hands back a verdict of the test's.
const Overovac naozaj = [](long long seed, std::string_view vstup, Postup &p, const Jazyk &j) {
    return over(seed, vstup, p, j);
};
Overovac pevny(Overenie o) {
    return [o](long long, std::string_view, Postup &, const Jazyk &) { return o; };
}

} // namespace

// A game played in English is verified by its recording's letters and
// ranked by the same rule: its Slovak twin (the same seed, the same
// decisions) gets the same days, money and rank.
TEST(Podanie, AnEnglishGameIsRankedAsItsSlovakTwin) {
    Subory s;
    for (auto &[meno, pdb] : s.databazy()) {
        const Databaza &db = *pdb;
        SCOPED_TRACE(meno);
        const Listok sk = novy_listok(db, TERAZ, 3600), en = novy_listok(db, TERAZ, 3600);
        Listok dvojca = en;
        dvojca.id = std::string(32, 'e');
        dvojca.seed = sk.seed;
        db.novy_listok(dvojca);
        const Nahrata a = nahraj_hru(sk.seed, "Slovak"),
                      b = nahraj_hru(sk.seed, "English", *jazyk("en"));
        ASSERT_NE(a.vstup, b.vstup); // answered with other letters
        const Verdikt v = podaj(db, sk.id, a.nahravka, TERAZ, naozaj);
        const Verdikt w = podaj(db, dvojca.id, b.nahravka, TERAZ, naozaj);
        ASSERT_EQ(v.kod, 201) << v.preco;
        ASSERT_EQ(w.kod, 201) << w.preco;
        EXPECT_EQ(w.vysledok.dni, v.vysledok.dni);
        EXPECT_EQ(w.vysledok.penazi, v.vysledok.penazi);
        EXPECT_EQ(w.miesto, v.miesto + 1); // equal: the earlier stays first
        EXPECT_NE(w.vysledok.nahravka.find("\njazyk en\n"), std::string::npos);
        // A language this server lacks is no recording it can replay.
        const Listok x = novy_listok(db, TERAZ, 3600);
        std::string cudzi = nahraj_hru(x.seed, "Cudzi", *jazyk("en")).nahravka;
        cudzi.replace(cudzi.find("\njazyk en\n"), 10, "\njazyk xx\n");
        const Verdikt z = podaj(db, x.id, cudzi, TERAZ, naozaj);
        EXPECT_EQ(z.kod, 400);
        EXPECT_EQ(z.ako, "bad_recording");
        EXPECT_EQ(z.preco,
                  "not a recording: line 5: a game in language 'xx', this program plays sk, en");
        // Read as Slovak, its answers would be another journey's.
        const Citanie c = precitaj(b.nahravka);
        std::string vstup;
        for (const Vstup &x : c.n->vstupy) vstup += x.bajty;
        const Overenie o = over(sk.seed, vstup);
        EXPECT_FALSE(o.ako == Overenie::Ako::dohrana && o.dni == v.vysledok.dni &&
                     o.penazi == v.vysledok.penazi);
    }
}

TEST(Podanie, EveryVerdictOfTheCore) {
    Subory s;
    for (auto &[meno, pdb] : s.databazy()) {
        const Databaza &db = *pdb;
        SCOPED_TRACE(meno);
        const Listok l = novy_listok(db, TERAZ, 3600);
        EXPECT_EQ(l.id.size(), 32u);
        const Nahrata h = nahraj_hru(l.seed, "Jadro");
        Verdikt v = podaj(db, l.id, h.nahravka + "l " + l.id + "\n", TERAZ, naozaj);
        ASSERT_EQ(v.kod, 201) << v.preco;
        EXPECT_EQ(v.ako, "accepted");
        EXPECT_EQ(v.vysledok.meno, "Jadro");
        EXPECT_EQ(v.vysledok.dni, h.dni);
        EXPECT_EQ(v.vysledok.penazi, h.penazi); // the bank's money counted in the verdict
        // Stored in its one form: no ticket, the server's own table.
        EXPECT_EQ(v.vysledok.nahravka.find("\nl "), std::string::npos);
        EXPECT_NE(v.vysledok.nahravka.find("\nt "), std::string::npos);
        // Sent again, after a lost answer: where its result is; another
        // recording on the same ticket: only that it was used.
        Verdikt z = podaj(db, l.id, h.nahravka, TERAZ, naozaj);
        EXPECT_EQ(z.kod, 409);
        EXPECT_EQ(z.id, v.vysledok.id);
        z = podaj(db, l.id, nahraj_hru(l.seed, "Iny").nahravka, TERAZ, naozaj);
        EXPECT_EQ(z.kod, 409);
        EXPECT_FALSE(z.id);
        // A shorter recording of the same game is not the one stored.
        z = podaj(db, l.id, h.nahravka.substr(0, h.nahravka.find('\n', h.nahravka.size() / 2) + 1),
                  TERAZ, naozaj);
        EXPECT_EQ(z.kod, 409);
        EXPECT_FALSE(z.id);

        const Listok m = novy_listok(db, TERAZ, 3600);
        const std::string hra = nahraj_hru(m.seed).nahravka;
        // A ticket of `m`'s game of its own, for each case that replays.
        int kolky = 0;
        auto vlastny = [&] {
            Listok k = m;
            char b[40];
            std::snprintf(b, sizeof b, "%032x", ++kolky);
            k.id = b;
            db.novy_listok(k);
            return k.id;
        };
        Overenie basa;
        basa.ako = Overenie::Ako::basa;
        Overenie strop;
        strop.ako = Overenie::Ako::strop;
        strop.chyba = "over 100000 days";
        const struct {
            const char *co;
            std::string listok, nahravka;
            int64_t teraz;
            Overovac overuj;
            int kod;
            std::string ako;
        } pripady[] = {
            {"a ticket of another form", "ABC", hra, TERAZ, naozaj, 404, "unknown_ticket"},
            {"an unknown ticket", std::string(32, 'f'), hra, TERAZ, naozaj, 404, "unknown_ticket"},
            {"expired", m.id, hra, TERAZ + 3600, naozaj, 410, "expired_ticket"},
            {"not a recording", m.id, "hello", TERAZ, naozaj, 400, "bad_recording"},
            {"cut short", m.id, hra.substr(0, hra.size() - 3), TERAZ, naozaj, 400, "bad_recording"},
            {"another game", m.id, nahraj_hru(m.seed ^ 1).nahravka, TERAZ, naozaj, 422,
             "other_game"},
            {"unfinished", vlastny(), hra.substr(0, hra.find("\nv ", 200) + 1), TERAZ, naozaj, 422,
             "unfinished"},
            {"jailed", vlastny(), hra, TERAZ, pevny(basa), 422, "jail"},
            {"too long", vlastny(), hra, TERAZ, pevny(strop), 422, "too_long"},
        };
        for (const auto &p : pripady) {
            SCOPED_TRACE(p.co);
            const Verdikt r = podaj(db, p.listok, p.nahravka, p.teraz, p.overuj);
            EXPECT_EQ(r.kod, p.kod) << r.preco;
            EXPECT_EQ(r.ako, p.ako);
            // A replay refused spends its ticket: the whole game, sent after
            // it, is not replayed again.
            if (p.kod == 422 && p.ako != "other_game") {
                int replayov = 0;
                const Verdikt z =
                    podaj(db, p.listok, hra, TERAZ,
                          [&](long long s, std::string_view v, Postup &od, const Jazyk &j) {
                              ++replayov;
                              return over(s, v, od, j);
                          });
                EXPECT_EQ(z.kod, 409);
                EXPECT_FALSE(z.id);
                EXPECT_EQ(replayov, 0);
            }
        }
        // A recording of another game is refused before any replay: its
        // ticket still takes its own.
        EXPECT_EQ(podaj(db, m.id, hra, TERAZ, naozaj).kod, 201);
        EXPECT_EQ(db.pocet(tabulka_sveta), 2); // the two whole games, nothing refused
    }
}

// Results with ties in days and in money, in the order they came: the
// server's top ten is the game's table with them put in by `vloz` in that
// order, and each rank is its place.
TEST(Podanie, TiesRankAsTheGamesOwnTable) {
    Subory s;
    // More than 16 of one day, past the rows PostgreSQL counts a day in.
    std::vector<std::pair<int64_t, int64_t>> prisli = {{70, 500}, {60, 100}, {70, 500}, {70, 900},
                                                       {60, 100}, {90, 0},   {60, 200}, {70, 500},
                                                       {80, 5},   {60, 100}, {55, -50}, {70, 900}};
    for (int i = 0; i < 18; ++i) prisli.emplace_back(65, (i * 37) % 5 * 100);
    for (auto &[meno, pdb] : s.databazy()) {
        const Databaza &db = *pdb;
        SCOPED_TRACE(meno);
        Tabulka t = z_obrazu({});
        for (size_t i = 0; i < prisli.size(); ++i) {
            const Listok l = novy_listok(db, TERAZ, 3600);
            Overenie o;
            o.ako = Overenie::Ako::dohrana;
            o.dni = prisli[i].first;
            o.penazi = prisli[i].second;
            char m[24];
            std::snprintf(m, sizeof m, "R%zu", i);
            o.meno = m;
            const Verdikt v = podaj(db, l.id, nahraj_hru(l.seed).nahravka, TERAZ, pevny(o));
            ASSERT_EQ(v.kod, 201) << v.preco;
            vloz(t, o.dni, o.penazi, *o.meno);
            const auto desat = db.poradie(tabulka_sveta, 0, 10);
            EXPECT_EQ(obraz(tabulka(desat)), obraz(t)) << "after " << i;
            // Its rank is where it stands.
            const auto vsetky = db.poradie(tabulka_sveta, 0, 100);
            for (size_t k = 0; k < vsetky.size(); ++k) {
                if (vsetky[k].id == v.vysledok.id) {
                    EXPECT_EQ(v.miesto, static_cast<int64_t>(k + 1));
                }
            }
            EXPECT_EQ(db.miesto(v.vysledok), v.miesto);
        }
    }
}

// A journey that ends in jail, played by a player who always rides on
// without a ticket and leaves nothing in the bank to pay a fine with: its
// recording, true to its seed, is refused for it.
TEST(Podanie, AJailedJourneyIsRefused) {
    std::optional<std::pair<uint32_t, std::string>> basa;
    for (uint32_t seed = 1; seed <= 200 && !basa; ++seed) { // bounded: the first seed that jails
        Hra h;
        Pamat tabulka;
        h.sklad = tabulka.sklad();
        Terminal t;
        t.hrac = [&h](const std::string &von) {
            if (von.ends_with("Riskneš to na čierno? (A/N) > ")) return std::string("a\n");
            if (von.ends_with("(B/H) > ")) return std::string("h\n");
            return rozumny(h, von);
        };
        pripoj(h.k, t);
        h.semienko = seed;
        hraj(h);
        if (h.basa) basa.emplace(seed, hlavicka(seed, false) + riadok_vstupu(0, t.vstup));
    }
    ASSERT_TRUE(basa) << "no seed up to 200 ends in jail";
    const std::shared_ptr<Databaza> pdb = pamat();
    const Databaza &db = *pdb;
    Listok l;
    l.id = std::string(32, 'a');
    l.seed = basa->first;
    l.plati_do = TERAZ + 3600;
    db.novy_listok(l);
    const Verdikt v = podaj(db, l.id, basa->second, TERAZ, naozaj);
    EXPECT_EQ(v.kod, 422) << v.preco;
    EXPECT_EQ(v.ako, "jail");
    EXPECT_EQ(db.pocet(tabulka_sveta), 0);
}

namespace {

// `kolko` reads of 4 KiB of line ends, each a line of its own.
std::string citania(size_t kolko) {
    std::string r;
    for (size_t i = 0; i < kolko; ++i) r += riadok_vstupu(100, std::string(4096, '\n'));
    return r;
}

} // namespace

// A live game holds its header and reads alone, within the core's bound
// of input; it is listed once it has had reads, the last added to first, a
// page at a time; an address holds a bounded number in progress; and its
// lines are let go once it has ended, ranked, refused or expired.
TEST(Zive, ALiveGameIsItsReadsWithinBoundsListedByItsLastBatchAndLetGoAtItsEnd) {
    Subory s;
    for (auto &[meno, pdb] : s.databazy()) {
        const Databaza &db = *pdb;
        SCOPED_TRACE(meno);
        const Listok l = novy_listok(db, TERAZ, 3600);
        const std::string odohrana = nahraj_hru(l.seed).nahravka;
        const std::string h = hra_nahravky(*precitaj(odohrana).n);
        const std::string hlava = hlavicka(l.seed, false);
        const struct {
            const char *co;
            std::string riadky;
            int kod;
        } pripady[] = {
            {"its author's table", hlava + "t nova\n", 400},
            {"a save's failure", hlava + "z HACKER\n", 400},
            {"a fresh table", hlava + "u " + std::string(300, '0') + "\n", 400},
            {"input past the core's bound", hlava + citania(257), 413},
        };
        for (const auto &p : pripady) {
            SCOPED_TRACE(p.co);
            EXPECT_EQ(pripis(db, l.id, 0, p.riadky, TERAZ, naozaj, "a", 0).kod, p.kod);
        }
        EXPECT_EQ(pripis(db, l.id, 0, hlava + citania(255), TERAZ, naozaj, "a", 0).kod, 200);
        EXPECT_EQ(db.pocet_zivych(tabulka_sveta, TERAZ), 1);

        // The header alone is no game being played: not listed.
        const Listok m = novy_listok(db, TERAZ, 3600);
        Pripisane p = pripis(db, m.id, 0, hlavicka(m.seed, false), TERAZ, naozaj, "b", 2);
        ASSERT_EQ(p.kod, 200) << p.preco;
        const int64_t id_m = p.id;
        EXPECT_EQ(db.pocet_zivych(tabulka_sveta, TERAZ), 1);
        // A second from "b" is had (a ticket of `l`'s game of its own); a
        // third refused until one ends.
        Listok n = l;
        n.id = std::string(32, 'e');
        db.novy_listok(n);
        const std::string prva = h.substr(0, h.find('\n', h.find("\nv ") + 1) + 1);
        p = pripis(db, n.id, 0, prva, TERAZ + 5, naozaj, "b", 2);
        ASSERT_EQ(p.kod, 200) << p.preco;
        const int64_t id_n = p.id;
        EXPECT_EQ(db.zive_z_adresy("b", TERAZ), 2);
        const Listok o = novy_listok(db, TERAZ, 3600);
        EXPECT_EQ(pripis(db, o.id, 0, hlavicka(o.seed, false), TERAZ, naozaj, "b", 2).kod, 429);
        EXPECT_EQ(pripis(db, o.id, 0, hlavicka(o.seed, false), TERAZ, naozaj, "c", 2).kod, 200);

        // The last added to first, a page at a time.
        std::vector<Ziva> v = db.zive(tabulka_sveta, TERAZ, 0, 10);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].id, id_n);
        v = db.zive(tabulka_sveta, TERAZ, 1, 10);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NE(v[0].id, id_n);
        EXPECT_TRUE(v[0].riadky.empty()); // a list reads no lines

        // Its lines from a byte, as a watcher asks for them.
        const std::optional<Ziva> z = db.ziva(id_n, 10);
        ASSERT_TRUE(z);
        EXPECT_EQ(z->dlzka, static_cast<int64_t>(p.dlzka));
        EXPECT_EQ(z->riadky, prva.substr(10));
        EXPECT_TRUE(db.ziva(id_n, p.dlzka + 5)->riadky.empty());

        // Ranked: the ranked recording is the game; its live lines go.
        p = pripis(db, n.id, p.dlzka, h.substr(static_cast<size_t>(p.dlzka)), TERAZ + 6, naozaj,
                   "b", 2);
        ASSERT_EQ(p.kod, 200) << p.preco;
        ASSERT_EQ(podaj(db, n.id, odohrana, TERAZ + 7, naozaj).kod, 201);
        EXPECT_TRUE(db.ziva(id_n, 0)->riadky.empty());
        EXPECT_EQ(db.ziva(id_n, 0)->dlzka, static_cast<int64_t>(h.size()));
        EXPECT_EQ(db.zive_z_adresy("b", TERAZ), 1);
        // Refused after its replay: the same.
        ASSERT_EQ(podaj(db, l.id, hlava + citania(255), TERAZ, naozaj).kod, 422);
        EXPECT_TRUE(db.ziva_listka(l.id, 0)->riadky.empty());
        // Expired: its lines go a minute after, the game a day after.
        EXPECT_EQ(db.uprac(TERAZ, TERAZ + 3600 + 60, 100), 0);
        EXPECT_TRUE(db.ziva(id_m, 0)->riadky.empty());
    }
}

// A live game sent a read a batch, through two servers by turns (each
// holding its own replay, and reading from the database what the other
// added): each batch replays no more than the part of a day it ends in,
// and the day and kilometres every batch stores are what a replay of the
// whole game so far reads; the submission at the end goes on from the
// live game's replay, with the verdict of the whole.
TEST(Zive, ALiveGameIsReplayedFromWhereItsLastBatchLeftIt) {
    Subory s;
    for (auto &[meno, pdb] : s.databazy()) {
        const Databaza &db = *pdb;
        SCOPED_TRACE(meno);
        const Listok l = novy_listok(db, TERAZ, 3600);
        const std::string odohrana = nahraj_hru(l.seed).nahravka;
        const std::string h = hra_nahravky(*precitaj(odohrana).n);
        size_t najviac = 0; // bytes of input a replay began before the end
        const Overovac meria = [&](long long seed, std::string_view v, Postup &p, const Jazyk &j) {
            najviac = std::max(najviac, v.size() - (p.ma ? p.poz : 0));
            return over(seed, v, p, j);
        };
        Overene prvy, druhy;
        size_t po = h.find("\nv ") + 1, batchov = 0;
        ASSERT_EQ(pripis(db, l.id, 0, h.substr(0, po), TERAZ, meria, "a", 0, prvy).kod, 200);
        // A batch refused, and one told to wait, leave the replay where it was.
        const Overovac caka = [](long long, std::string_view, Postup &, const Jazyk &) -> Overenie {
            throw 7;
        };
        while (po < h.size()) {
            const size_t dalej = h.find('\n', po) + 1;
            Overene &ktory = ++batchov % 2 ? prvy : druhy;
            if (batchov == 101) {
                EXPECT_EQ(pripis(db, l.id, static_cast<int64_t>(po), "t nova\n", TERAZ, meria, "a",
                                 0, ktory)
                              .kod,
                          400);
                EXPECT_THROW(pripis(db, l.id, static_cast<int64_t>(po), h.substr(po, dalej - po),
                                    TERAZ, caka, "a", 0, ktory),
                             int);
            }
            const Pripisane p = pripis(db, l.id, static_cast<int64_t>(po), h.substr(po, dalej - po),
                                       TERAZ, meria, "a", 0, ktory);
            ASSERT_EQ(p.kod, 200) << p.preco;
            po = dalej;
            if (batchov % 50) continue;
            const Citanie c = precitaj(h.substr(0, po));
            std::string vstup;
            for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
            const Overenie cela = over(l.seed, vstup);
            const std::vector<Ziva> z = db.zive(tabulka_sveta, TERAZ, 0, 1);
            ASSERT_EQ(z.size(), 1u);
            EXPECT_EQ(z[0].den, cela.dni) << "at byte " << po;
            EXPECT_EQ(z[0].ostava, cela.ostava) << "at byte " << po;
        }
        ASSERT_GT(batchov, 300u);
        // A day's part is a few answers; the game is thousands of bytes.
        EXPECT_LT(najviac, 200u);
        najviac = 0;
        const Verdikt v = podaj(db, l.id, odohrana, TERAZ, meria, prvy.vezmi(l.id).value().p);
        ASSERT_EQ(v.kod, 201) << v.preco;
        EXPECT_EQ(v.vysledok.dni, nahraj_hru(l.seed).dni);
        EXPECT_EQ(v.vysledok.penazi, nahraj_hru(l.seed).penazi);
        EXPECT_LT(najviac, 200u);
    }
}

namespace {

// A watcher's stream in the test: every piece it was queued, whether it
// was ended, and whether its client is still there.
struct Prijimac {
    std::vector<Kus> kusy;
    bool zavrety = false, odisiel = false;
    std::shared_ptr<Divak> divak(int64_t od = 0) {
        auto d = std::make_shared<Divak>();
        d->p.pis = [this](std::vector<Kus> k) {
            kusy.insert(kusy.end(), k.begin(), k.end());
            return !odisiel;
        };
        d->p.zavri = [this] { zavrety = true; };
        d->p.zije = [this] { return !odisiel && !zavrety; };
        d->od = od;
        return d;
    }
    // What its events carried: the lines, and the end's data.
    std::pair<std::string, std::string> text() const {
        std::string r, k;
        for (const Kus &x : kusy) {
            const bool koniec = x->starts_with("event: koniec\n");
            for (size_t i = 0; i < x->size();) {
                const size_t j = x->find('\n', i);
                if (x->compare(i, 6, "data: ") == 0)
                    (koniec ? k : r) += x->substr(i + 6, j - i - 6) + (koniec ? "" : "\n");
                i = j + 1;
            }
        }
        return {r, k};
    }
};

} // namespace

// Every watcher of a game is queued the same copy of it, however long it
// is: the pieces of what it holds, then each batch, then the table of the
// ranked recording and its end. One that joins halfway gets its first piece
// cut where it stands; one that left is counted no more; one that joins
// after the end is sent it whole.
TEST(Zive, WatchersOfAGameShareOneCopyOfIt) {
    const std::string hra = hlavicka(7, false) + citania(100); // 800 KiB: many pieces
    Vysielac v;
    Prijimac a, b, c;
    const auto da = a.divak(), db = b.divak(), dc = c.divak(1000);
    ASSERT_EQ(v.pridaj(1, da), 0);
    v.zacni(1, da, "listok", 0, hra);
    v.precital(1);
    ASSERT_EQ(v.pridaj(1, db), static_cast<int64_t>(hra.size())); // nothing to read again
    v.zacni(1, db, "listok", static_cast<int64_t>(hra.size()), "");
    v.precital(1);
    v.pridaj(1, dc);
    v.zacni(1, dc, "listok", static_cast<int64_t>(hra.size()), "");
    v.precital(1);
    ASSERT_GT(a.kusy.size(), 4u);
    ASSERT_EQ(a.kusy.size(), b.kusy.size());
    for (size_t i = 0; i < a.kusy.size(); ++i) EXPECT_EQ(a.kusy[i].get(), b.kusy[i].get()) << i;
    EXPECT_EQ(c.kusy.size(), a.kusy.size());
    EXPECT_NE(c.kusy[0].get(), a.kusy[0].get());
    EXPECT_EQ(c.kusy[1].get(), a.kusy[1].get());
    EXPECT_EQ(c.text().first, hra.substr(1000));

    const std::string dalsia = riadok_vstupu(200, "a\n");
    v.posli(1, static_cast<int64_t>(hra.size()), dalsia);
    EXPECT_EQ(a.kusy.back().get(), b.kusy.back().get());
    EXPECT_EQ(v.pocet(1), 3u);
    c.odisiel = true;
    EXPECT_EQ(v.pocet(1), 2u);
    EXPECT_EQ(v.sledovane(), (std::vector<std::pair<int64_t, std::string>>{{1, "listok"}}));

    // Ranked: the rest of the recording (its table) and the end.
    const std::string zaradena = hra + dalsia + "t nova\n";
    v.skonci(1, zaradena, R"({"id":5})");
    EXPECT_TRUE(a.zavrety);
    EXPECT_EQ(a.text(), std::make_pair(zaradena, std::string(R"({"id":5})")));
    EXPECT_EQ(b.text(), a.text());
    EXPECT_EQ(a.kusy.back().get(), b.kusy.back().get());
    EXPECT_TRUE(v.sledovane().empty());
    Prijimac d;
    EXPECT_EQ(v.pridaj(1, d.divak()), -1);
    EXPECT_EQ(d.text(), a.text());
    EXPECT_EQ(d.kusy[0].get(), a.kusy[0].get());

    // Games no one watches are held within a bound, whoever opens them: the
    // one left longest goes first.
    v.najviac_nesledovanych = hra.size() * 3;
    Prijimac odisli;
    odisli.odisiel = true; // a watcher gone at once
    for (int64_t id : {3, 4}) {
        v.pridaj(id, odisli.divak());
        v.precital(id);
        v.skonci(id, hra, R"({"id":6})");
    }
    EXPECT_EQ(v.pridaj(4, d.divak()), -1); // kept, and sent it whole
    EXPECT_FALSE(v.hry.contains(1));       // the longest unwatched let go
    EXPECT_TRUE(v.hry.contains(3) || v.hry.contains(4));

    // Batches stored while a joining watcher reads the game: beyond what its
    // read got, or within it, it is sent the game once, in order.
    for (const bool precital_ich : {false, true}) {
        SCOPED_TRACE(precital_ich ? "its read had them" : "its read began before them");
        Prijimac f;
        const auto df = f.divak();
        const int64_t id = precital_ich ? 6 : 5, n = static_cast<int64_t>(hra.size());
        const std::string tretia = riadok_vstupu(300, "b\n");
        ASSERT_EQ(v.pridaj(id, df), 0);
        v.posli(id, n + static_cast<int64_t>(dalsia.size()), tretia);
        v.posli(id, n, dalsia);
        v.zacni(id, df, "listok", 0, precital_ich ? hra + dalsia : hra);
        v.precital(id);
        EXPECT_FALSE(f.zavrety);
        EXPECT_EQ(f.text().first, hra + dalsia + tretia);
        EXPECT_EQ(v.pocet(id), 1u);
    }

    // A batch that leaves a gap: whoever was watching comes back for it.
    Prijimac e;
    const auto de = e.divak();
    v.pridaj(2, de);
    v.zacni(2, de, "iny", 0, hra);
    v.precital(2);
    v.posli(2, static_cast<int64_t>(hra.size()) + 10, dalsia);
    EXPECT_TRUE(e.zavrety);
    EXPECT_EQ(v.pocet(2), 0u);
}

// News from another server is taken only as a server writes it: anything
// else that reaches the channel is no news.
TEST(Zive, ANotificationIsReadOnlyWhenEveryFieldIsAServers) {
    const Sprava s{'r', "0123abcd", 12, 345};
    EXPECT_EQ(sprava_servera(s), "r 0123abcd 12 345");
    const auto r = sprava_servera(std::string("r 0123abcd 12 345"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->co, 'r');
    EXPECT_EQ(r->kto, "0123abcd");
    EXPECT_EQ(r->id, 12);
    EXPECT_EQ(r->od, 345);
    for (const char *zla : {"r 00000000 7 -5", "k 00000000 7 x", "x 00000000 7 0", "r 0000000 7 0",
                            "r 0000000G 7 0", "r 00000000 0 0", "r 00000000 7", "r 00000000 7 0 0",
                            "r  00000000 7 0", "r 00000000 99999999999999999999 0", ""})
        EXPECT_FALSE(sprava_servera(std::string(zla))) << zla;
}

// An IPv6 client is counted by its network, which its owner fills with
// addresses at will; IPv4, mapped or not, by its address.
TEST(Zive, AnIPv6ClientIsCountedByItsNetwork) {
    const struct {
        const char *adresa, *odkial;
    } pripady[] = {
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"192.0.2.7", "192.0.2.7"},
        {"not an address", "not an address"},
    };
    for (const auto &p : pripady) EXPECT_EQ(odkial(p.adresa), p.odkial) << p.adresa;
}

// The server answers every path and method its published description has,
// and no other: the two are held to each other, both ways.
TEST(Trasy, EveryRouteIsInTheDescriptionAndTheReverse) {
    std::set<std::pair<std::string, std::string>> popisane, trasy;
    const nlohmann::json d = nlohmann::json::parse(OPENAPI);
    for (const auto &[cesta, metody] : d.at("paths").items())
        for (const auto &[metoda, _] : metody.items()) {
            std::string m = metoda;
            std::transform(m.begin(), m.end(), m.begin(), ::toupper);
            popisane.emplace(m, cesta);
        }
    for (const auto &t : trasy_api()) EXPECT_TRUE(trasy.insert(t).second) << t.second;
    EXPECT_EQ(trasy, popisane);
}

// Two tables ranked side by side on every database: each ticket's result
// goes to its own table, and neither's ranks, counts, lists, stored ten or
// live games hold anything of the other's.
TEST(Tabulky, TwoTablesRankSideBySideAndNeitherLeaksIntoTheOther) {
    Subory s;
    const std::string druha = "skuska";
    for (auto &[meno, pdb] : s.databazy()) {
        SCOPED_TRACE(meno);
        const Databaza &db = *pdb;
        // Of each table, results of the scripted player on a few seeds.
        std::map<std::string, std::vector<int64_t>> dni;
        int k = 0;
        for (const std::string &t : {std::string(tabulka_sveta), druha})
            for (uint32_t seed :
                 t == druha ? std::vector<uint32_t>{1009, 7} : std::vector<uint32_t>{2, 4242, 1}) {
                Listok l;
                l.id = std::string(31, 'a') + static_cast<char>('a' + k++);
                l.seed = seed;
                l.plati_do = TERAZ + 3600;
                l.tabulka = t;
                db.novy_listok(l);
                EXPECT_EQ(db.listok(l.id)->tabulka, t);
                const Nahrata n = nahraj_hru(seed);
                const Verdikt v = podaj(db, l.id, n.nahravka, TERAZ, naozaj);
                ASSERT_EQ(v.kod, 201) << v.preco;
                EXPECT_EQ(v.vysledok.tabulka, t);
                dni[t].push_back(n.dni);
                // Its rank among its own table's alone.
                std::vector<int64_t> d = dni[t];
                std::sort(d.begin(), d.end());
                EXPECT_EQ(v.miesto, std::find(d.begin(), d.end(), n.dni) - d.begin() + 1);
                // The table it was stored with is its own table's ten.
                const Citanie c = precitaj(db.podany(l.id)->nahravka);
                std::vector<Overeny> pred = db.poradie(t, 0, 10);
                std::erase_if(pred, [&](const Overeny &o) { return o.id == v.vysledok.id; });
                EXPECT_EQ(c.n->tabulka, obraz(tabulka(pred)));
            }
        for (const auto &[t, d] : dni) {
            SCOPED_TRACE(t);
            EXPECT_EQ(db.pocet(t), static_cast<int64_t>(d.size()));
            const std::vector<Overeny> v = db.poradie(t, 0, 100);
            ASSERT_EQ(v.size(), d.size());
            for (size_t i = 0; i < v.size(); ++i) {
                EXPECT_EQ(v[i].tabulka, t);
                EXPECT_EQ(db.miesto(v[i]), static_cast<int64_t>(i + 1));
                EXPECT_EQ(db.vysledok(v[i].id)->tabulka, t);
            }
        }
        EXPECT_EQ(db.pocet("ina"), 0);
        EXPECT_TRUE(db.poradie("ina", 0, 10).empty());
        // A live game is listed with its ticket's table alone.
        Listok l;
        l.id = std::string(32, 'f');
        l.seed = 5;
        l.plati_do = TERAZ + 3600;
        l.tabulka = druha;
        db.novy_listok(l);
        const std::string h = hra_nahravky(*precitaj(nahraj_hru(5).nahravka).n);
        ASSERT_EQ(pripis(db, l.id, 0, h.substr(0, h.find('\n', h.find("\nv ") + 1) + 1), TERAZ,
                         naozaj, "a", 0)
                      .kod,
                  200);
        EXPECT_EQ(db.pocet_zivych(druha, TERAZ), 1);
        EXPECT_EQ(db.zive(druha, TERAZ, 0, 10).size(), 1u);
        EXPECT_EQ(db.pocet_zivych(tabulka_sveta, TERAZ), 0);
        EXPECT_TRUE(db.zive(tabulka_sveta, TERAZ, 0, 10).empty());
    }
}

// Each route of the table is reached in the server's own process, on the
// memory database: its answer is its handler's, never the 404 of a path
// no route takes; a number where the route has one is a number, a body is
// read only where a route takes one, and a route's method is its own.
TEST(Trasy, EachRouteIsAnsweredByItsOwnHandler) {
    Nastavenie n;
    n.za_minutu = 0;
    const std::unique_ptr<Aplikacia> a = api(pamat(), n);
    auto obsluz = [&](const std::string &metoda, const std::string &cesta) {
        Ziadost q;
        q.metoda = metoda;
        q.cesta = cesta;
        q.odkial = "a";
        Odpoved o;
        a->obsluz(q, o);
        return o;
    };
    const std::string nikde = R"({"chyba":"no such resource"})";
    for (const auto &[metoda, vzor] : trasy_api()) {
        SCOPED_TRACE(metoda + " " + vzor);
        std::string cesta = vzor;
        if (const size_t i = cesta.find("{id}"); i != std::string::npos) cesta.replace(i, 4, "7");
        if (const size_t i = cesta.find("{den}"); i != std::string::npos)
            cesta.replace(i, 5, "2027-01-02");
        if (const size_t i = cesta.find("{hrac}"); i != std::string::npos)
            cesta.replace(i, 6, "0123456789abcdef");
        const Odpoved o = obsluz(metoda, cesta);
        EXPECT_NE(o.telo, nikde);
        Ziadost q;
        q.metoda = metoda;
        q.cesta = cesta;
        EXPECT_EQ(a->berie_telo(q), metoda == "POST");
    }
    for (const auto &[metoda, cesta] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/api/v1/vysledky/x"},
             {"GET", "/api/v1/vysledky/7/x"},
             {"GET", "/api/v1/vysledky/1234567890123456789"},
             {"GET", "/api/v1/zive/"},
             {"GET", "/api/v1/hraci/0123456789ABCDEF"},
             {"GET", "/api/v1/hraci/0123456789abcde"},
             {"GET", "/api/v1/denne/2027-1-02"},
             {"GET", "/api/v1/denne/2027-01-02/x"},
             {"GET", "/api/v1/denne/"},
             {"POST", "/api/v1/desat"},
             {"DELETE", "/api/v1/hry"},
             {"GET", "/api/v2/hry"}}) {
        SCOPED_TRACE(metoda + " " + cesta);
        const Odpoved o = obsluz(metoda, cesta);
        EXPECT_EQ(o.kod, 404);
        EXPECT_EQ(o.telo, nikde);
    }
    // HEAD as GET, and what it names: the number 7, of no result.
    const Odpoved o = obsluz("HEAD", "/api/v1/vysledky/7");
    EXPECT_EQ(o.kod, 404);
    EXPECT_EQ(o.telo, R"({"chyba":"no such result"})");
}

// The days' counts hold a rank and a count whatever falls on one day: more
// results of one day than PostgreSQL keeps rows of its count, then results
// of days before and after it; at the end every result's rank is its place
// in the list, and the count is them all.
TEST(Tabulky, EveryRankAndTheCountHoldOverManyResultsOfOneDay) {
    Subory s;
    for (auto &[meno, pdb] : s.databazy()) {
        SCOPED_TRACE(meno);
        const Databaza &db = *pdb;
        int k = 0;
        auto uloz = [&](int64_t dni, int64_t penazi) {
            Listok l;
            l.id = std::string(28, 'b') + std::to_string(1000 + k++);
            l.plati_do = TERAZ + 3600;
            db.novy_listok(l);
            Overeny v;
            v.meno = "M";
            v.dni = dni;
            v.penazi = penazi;
            v.cas = TERAZ;
            return db.uloz(l.id, v).value().miesto;
        };
        for (int i = 0; i < 40; ++i) uloz(70, (i * 37) % 11 * 100); // ties on money, too
        for (int i = 0; i < 5; ++i) uloz(90, i);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(uloz(60, 10 - i), i + 1);
        EXPECT_EQ(db.pocet(tabulka_sveta), 50);
        const std::vector<Overeny> v = db.poradie(tabulka_sveta, 0, 100);
        ASSERT_EQ(v.size(), 50u);
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(db.miesto(v[i]), static_cast<int64_t>(i + 1)) << i;
            if (i) {
                EXPECT_FALSE(lepsi(v[i].dni, v[i].penazi, v[i - 1].dni, v[i - 1].penazi));
            }
        }
    }
}

// A live game of exactly a body's bound is taken; a byte more is not.
TEST(Zive, ALiveGameOfExactlyTheBoundIsTaken) {
    const std::shared_ptr<Databaza> pdb = pamat();
    const Databaza &db = *pdb;
    const Listok l = novy_listok(db, TERAZ, 3600);
    const std::string hlava = hlavicka(l.seed, false);
    // Reads of one line end each, "v 100 0a" and "v 1000 0a" lines, so
    // many that the lines reach the bound while the input stays within
    // the core's.
    const size_t zvysok = najviac_tela - hlava.size();
    const size_t dlhych = zvysok % 9, kratkych = (zvysok - 10 * dlhych) / 9;
    std::string riadky = hlava;
    for (size_t i = 0; i < kratkych; ++i) riadky += "v 100 0a\n";
    for (size_t i = 0; i < dlhych; ++i) riadky += "v 1000 0a\n";
    ASSERT_EQ(riadky.size(), najviac_tela);
    Listok m = l;
    m.id = std::string(32, 'e');
    db.novy_listok(m);
    const Pripisane p = pripis(db, l.id, 0, riadky, TERAZ, naozaj, "a", 0);
    EXPECT_EQ(p.kod, 200) << p.preco;
    EXPECT_EQ(p.dlzka, static_cast<int64_t>(najviac_tela));
    EXPECT_EQ(pripis(db, m.id, 0, riadky + "v 1000 0a\n", TERAZ, naozaj, "a", 0).kod, 413);
}
