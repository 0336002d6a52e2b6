// SPDX-License-Identifier: MIT
// The submission core in the test's own process, on the database in memory,
// on SQLite and on the PostgreSQL of VANDROLA_PG when there is one: every
// verdict, and the ranking of ties as the game's own table ranks them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#ifdef VANDROLA_POSTGRES
#include <libpq-fe.h>
#endif

#include "server/podanie.h"
#include "tests/spolocne/hrac.h"
#include "topten/desat.h"

namespace {

const int64_t TERAZ = 1800000000;

// The real core, or one that hands back a verdict of the test's.
const Overovac naozaj = [](long long seed, std::string_view vstup) { return over(seed, vstup); };
Overovac pevny(Overenie o) {
    return [o](long long, std::string_view) { return o; };
}

#ifdef VANDROLA_POSTGRES
// A database of its own on the PostgreSQL VANDROLA_PG names, made afresh.
std::optional<std::string> nova_pg() {
    const char *pg = std::getenv("VANDROLA_PG");
    if (!pg || !*pg) return std::nullopt;
    static int pocet = 0;
    const std::string zaklad = pg;
    const std::string meno = "podanie_" + std::to_string(getpid()) + "_" + std::to_string(++pocet);
    PGconn *c = PQconnectdb(pg);
    for (const std::string &q : {"DROP DATABASE IF EXISTS " + meno, "CREATE DATABASE " + meno})
        PQclear(PQexec(c, q.c_str()));
    PQfinish(c);
    const size_t i = zaklad.find("///") + 3, j = zaklad.find('?', i);
    return zaklad.substr(0, i) + meno + zaklad.substr(j);
}
#endif

struct Subory {
    Adresar dir;
    // In memory, on SQLite, and on PostgreSQL where the tests have one.
    std::vector<std::pair<std::string, Databaza>> databazy() {
        std::vector<std::pair<std::string, Databaza>> d = {{"memory", pamat()},
                                                           {"sqlite", sqlite(dir.cesta + "/s.db")}};
#ifdef VANDROLA_POSTGRES
        if (auto pg = nova_pg()) d.emplace_back("postgres", postgres(*pg));
#endif
        return d;
    }
};

} // namespace

TEST(Podanie, EveryVerdictOfTheCore) {
    Subory s;
    for (auto &[meno, db] : s.databazy()) {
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
                    podaj(db, p.listok, hra, TERAZ, [&](long long s, std::string_view v) {
                        ++replayov;
                        return over(s, v);
                    });
                EXPECT_EQ(z.kod, 409);
                EXPECT_FALSE(z.id);
                EXPECT_EQ(replayov, 0);
            }
        }
        // A recording of another game is refused before any replay: its
        // ticket still takes its own.
        EXPECT_EQ(podaj(db, m.id, hra, TERAZ, naozaj).kod, 201);
        EXPECT_EQ(db.pocet(), 2); // the two whole games, nothing refused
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
    for (auto &[meno, db] : s.databazy()) {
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
            const auto desat = db.poradie(0, 10);
            EXPECT_EQ(obraz(tabulka(desat)), obraz(t)) << "after " << i;
            // Its rank is where it stands.
            const auto vsetky = db.poradie(0, 100);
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
    Databaza db = pamat();
    Listok l;
    l.id = std::string(32, 'a');
    l.seed = basa->first;
    l.plati_do = TERAZ + 3600;
    db.novy_listok(l);
    const Verdikt v = podaj(db, l.id, basa->second, TERAZ, naozaj);
    EXPECT_EQ(v.kod, 422) << v.preco;
    EXPECT_EQ(v.ako, "jail");
    EXPECT_EQ(db.pocet(), 0);
}
