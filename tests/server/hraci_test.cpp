// SPDX-License-Identifier: MIT
// Players on the server, in the test's own process on each database: names
// folded, reserved by the first key to enter the ten and free again a year
// after its last result; the operator's hand and its audit.
#include <gtest/gtest.h>

#include "konzola/text.h"
#include "server/hraci.h"
#include "server/podanie.h"
#include "tests/server/databazy.h"
#include "tests/spolocne/hrac.h"
#include "topten/zaznam.h"

namespace {

const int64_t TERAZ = 1800000000, DEN = 86400;

const Overovac naozaj = [](long long seed, std::string_view vstup, Postup &p, const Jazyk &j) {
    return over(seed, vstup, p, j);
};

std::string kluc(char c) {
    return std::string(64, c);
}

// A journey finished under `meno` on a ticket of the key `k` (empty: none).
Verdikt dohraj(Databaza &db, const std::string &k, const std::string &meno, int64_t teraz) {
    const Listok l = novy_listok(db, teraz, DEN, k.empty() ? "" : odtlacok(k));
    return podaj(db, l.id, nahraj_hru(l.seed, meno).nahravka, teraz, naozaj);
}

} // namespace

// Names are one when the game would show them alike but for case and marks;
// the game's own form first (ten characters, a control character '?').
TEST(Hraci, NamesAreFoldedFromTheGamesOwnForm) {
    const struct {
        const char *a, *b;
        bool jedno;
    } pripady[] = {
        {"Jano", "Jano", true},
        {"Jano", "JANO", true},
        {"Jano", "J\xa0no", true}, // á in code page 852
        {"\xb5\xe6uda", "lsuda", false},
        {"\xb5\xe6uda", "\xb6\xe7UDA", true}, // Ľš and ľŠ: one letter each, either case
        {"Jano", "Jana", false},
        {"Jano?", "Jano\x01", true}, // a control character is the game's '?'
        {"Jano", "Jano ", false},
        {"Dlh\x82menoxx", "dlhemenoxxyy", true}, // past ten, the same
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        EXPECT_EQ(zlozene(p.a) == zlozene(p.b), p.jedno) << zlozene(p.a) << " " << zlozene(p.b);
    }
    EXPECT_EQ(zlozene("J\xa0no"), "jano");
    EXPECT_TRUE(je_kluc_hraca(kluc('a')));
    for (const std::string &zly : {kluc('A'), kluc('g'), std::string(63, 'a'), std::string()})
        EXPECT_FALSE(je_kluc_hraca(zly)) << zly;
    EXPECT_EQ(odtlacok(kluc('0')).size(), 64u);
    EXPECT_NE(odtlacok(kluc('0')), odtlacok(kluc('1')));
    EXPECT_TRUE(id_hraca(hrac(odtlacok(kluc('0')))));
}

// The first key to enter the ten under a name holds it: another key, or
// none, is ranked under it as "bez mena" and told so; the holder keeps it
// with every result, until a year passes without one.
TEST(Hraci, ANameIsItsFirstKeysUntilAYearWithoutAResult) {
    Subory s;
    for (const auto &[meno_db, db] : s.databazy()) {
        SCOPED_TRACE(meno_db);
        const std::string a = kluc('a'), b = kluc('b');
        Verdikt v = dohraj(*db, a, "Jano", TERAZ);
        ASSERT_EQ(v.kod, 201) << v.preco;
        EXPECT_FALSE(v.vysledok.bez_mena);
        EXPECT_EQ(v.vysledok.hrac, hrac(odtlacok(a)));
        const struct {
            const char *co;
            std::string k, meno;
            int64_t kedy;
            bool bez;
        } pripady[] = {
            {"another key, in capitals", b, "JANO", TERAZ + 1, true},
            {"no key, with its mark", "", "J\xc3\xa1no", TERAZ + 2, true},
            {"the holder again", a, "jano", TERAZ + 3, false},
            {"another name", b, "Fero", TERAZ + 4, false},
            {"within the year of the holder's last", b, "Jano", TERAZ + 3 + 365 * DEN - 1, true},
            {"a year and a day after it", b, "Jano", TERAZ + 3 + 366 * DEN, false},
            {"then the first holder is the other", a, "Jano", TERAZ + 3 + 367 * DEN, true},
        };
        for (const auto &p : pripady) {
            SCOPED_TRACE(p.co);
            v = dohraj(*db, p.k, p.meno, p.kedy);
            ASSERT_EQ(v.kod, 201) << v.preco;
            EXPECT_EQ(v.vysledok.bez_mena, p.bez);
            const auto u = db->vysledok(v.vysledok.id);
            ASSERT_TRUE(u);
            EXPECT_EQ(u->meno, p.bez ? std::string(bez_mena) : v.vysledok.meno);
            EXPECT_EQ(u->hrac, p.k.empty() ? "" : hrac(odtlacok(p.k)));
        }
        // Everyone's results ranked; each player's listed apart.
        EXPECT_EQ(db->pocet(tabulka_sveta), 8);
        EXPECT_EQ(db->pocet_hraca(tabulka_sveta, hrac(odtlacok(a))), 3);
        for (const Overeny &x : db->hraca(tabulka_sveta, hrac(odtlacok(a)), 0, 10))
            EXPECT_EQ(x.vlastnik, odtlacok(a));
        EXPECT_TRUE(db->hraca(tabulka_sveta, hrac(odtlacok(kluc('c'))), 0, 10).empty());
    }
}

// The operator hides a result (the later ones rank up, the count drops, and
// the tables stored after it show it no more), blanks one's name (freeing
// it, and in its own recording too), bans a player (their results hidden,
// their tickets refused) and lets them back; the audit lists it in order.
TEST(Hraci, TheOperatorsHandIsOnEveryRankAndInTheAudit) {
    Subory s;
    for (const auto &[meno_db, db] : s.databazy()) {
        SCOPED_TRACE(meno_db);
        std::vector<Verdikt> v;
        const char *mena[] = {"Prvy", "Druhy", "Treti", "Stvrty"};
        for (int i = 0; i < 4; ++i) {
            v.push_back(dohraj(*db, kluc(static_cast<char>('a' + i)), mena[i], TERAZ + i));
            ASSERT_EQ(v.back().kod, 201) << v.back().preco;
        }
        auto ids = [&] {
            std::vector<int64_t> r;
            for (const Overeny &x : db->poradie(tabulka_sveta, 0, 10)) r.push_back(x.id);
            return r;
        };
        const std::vector<int64_t> pred = ids();
        auto zasah = [&](Zasah::Co co, const std::string &ciel, const std::string &preco) {
            Zasah z;
            z.co = co;
            z.ciel = ciel;
            z.kto = "op";
            z.preco = preco;
            z.cas = TERAZ + 100;
            z.opis = ciel;
            db->zasiahni(z, prepis_mena);
        };
        const Overeny &druhy = v[1].vysledok;
        zasah(Zasah::Co::skry, std::to_string(druhy.id), "spam");
        std::vector<int64_t> bez = pred;
        std::erase(bez, druhy.id);
        EXPECT_EQ(ids(), bez);
        EXPECT_EQ(db->pocet(tabulka_sveta), 3);
        EXPECT_FALSE(db->vysledok(druhy.id));
        for (size_t i = 0; i < bez.size(); ++i)
            EXPECT_EQ(db->miesto(*db->vysledok(bez[i])), static_cast<int64_t>(i + 1));
        // The results stored after it had it in their tables.
        for (int i = 2; i < 4; ++i) {
            const Citanie c =
                precitaj(db->vysledok(v[static_cast<size_t>(i)].vysledok.id)->nahravka);
            ASSERT_TRUE(c.n);
            const Tabulka t = z_obrazu(c.n->tabulka);
            EXPECT_EQ(std::count(t.meno.begin(), t.meno.begin() + 10, std::string("Druhy")), 0);
        }
        zasah(Zasah::Co::odkry, std::to_string(druhy.id), "");
        EXPECT_EQ(ids(), pred);
        EXPECT_EQ(db->pocet(tabulka_sveta), 4);

        // Blanked: shown "bez mena", its own recording replays so, its name free.
        const Overeny &prvy = v[0].vysledok;
        zasah(Zasah::Co::premenuj, std::to_string(prvy.id), "rude");
        const auto p = db->vysledok(prvy.id);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->meno, bez_mena);
        const Citanie c = precitaj(p->nahravka);
        ASSERT_TRUE(c.n);
        std::string vstup;
        for (const Vstup &x : c.n->vstupy) vstup += x.bajty;
        EXPECT_EQ(over(c.n->seed, vstup).meno, std::string(bez_mena));
        EXPECT_EQ(p->nahravka.find(hex("Prvy")), std::string::npos);
        EXPECT_FALSE(dohraj(*db, kluc('e'), "Prvy", TERAZ + 200).vysledok.bez_mena);

        // Banned: refused, hidden; let back: shown.
        const std::string tretieho = v[2].vysledok.hrac;
        zasah(Zasah::Co::zakaz, tretieho, "cheating");
        EXPECT_EQ(db->zakaz(odtlacok(kluc('c'))), std::optional<std::string>("cheating"));
        EXPECT_FALSE(db->vysledok(v[2].vysledok.id));
        zasah(Zasah::Co::odzakaz, tretieho, "");
        EXPECT_FALSE(db->zakaz(odtlacok(kluc('c'))));
        EXPECT_TRUE(db->vysledok(v[2].vysledok.id));

        // What is not there is told so, and leaves no line.
        EXPECT_THROW(zasah(Zasah::Co::skry, "999", "x"), Nezname);
        EXPECT_THROW(zasah(Zasah::Co::zakaz, std::string(16, 'f'), "x"), Nezname);
        std::vector<std::string> audit;
        for (const Zasah &z : db->zasahy()) audit.push_back(z.opis + ":" + z.preco);
        const std::string d = std::to_string(druhy.id), pr = std::to_string(prvy.id);
        EXPECT_EQ(audit, (std::vector<std::string>{d + ":spam", d + ":", pr + ":rude",
                                                   tretieho + ":cheating", tretieho + ":"}));
    }
}
