// SPDX-License-Identifier: MIT
// The API in the test's own process on each database, its clock faked. The
// day's journey: the day the server's, its seed drawn once, one attempt a
// player, a board of its own with streaks, and nothing of it shown before
// its end. The lobby: an idle game leaves it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>

#include "server/api.h"
#include "server/denne.h"
#include "server/hraci.h"
#include "server/podanie.h"
#include "tests/server/databazy.h"
#include "tests/spolocne/hrac.h"
#include "topten/zaznam.h"

using json = nlohmann::json;

namespace {

// 2027-03-28, the day Central Europe's clocks go forward, at 00:00 UTC.
const int64_t D = 20905 * int64_t{86400};

std::string kluc(int i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", i);
    std::string k;
    for (int j = 0; j < 32; ++j) k += b;
    return k;
}

// The API on `db` at the clock `teraz`, asked as the loop would ask it.
struct Server {
    int64_t teraz = D;
    std::unique_ptr<Aplikacia> a;
    explicit Server(std::shared_ptr<Databaza> db) {
        Nastavenie n;
        n.za_minutu = 0;
        n.teraz = [this] { return teraz; };
        a = api(std::move(db), n);
    }
    Odpoved ziadaj(const std::string &metoda, const std::string &cesta,
                   const std::string &telo = "", const std::string &listok = "") {
        Ziadost q;
        q.metoda = metoda;
        const size_t i = cesta.find('?');
        q.cesta = cesta.substr(0, i);
        if (i != std::string::npos)
            for (size_t k = i + 1; k < cesta.size();) {
                const size_t a = cesta.find('&', k), r = cesta.find('=', k);
                const size_t e = a == std::string::npos ? cesta.size() : a;
                q.parametre[cesta.substr(k, r - k)] = cesta.substr(r + 1, e - r - 1);
                k = e + 1;
            }
        q.telo = telo;
        q.odkial = q.adresa = "127.0.0.1";
        if (!listok.empty()) {
            q.hlavicky["authorization"] = "Bearer " + listok;
            q.hlavicky["content-type"] = "text/plain";
        }
        Odpoved o;
        a->obsluz(q, o);
        return o;
    }
    json denna(int i) {
        const Odpoved o =
            ziadaj("POST", "/api/v1/hry", json{{"denna", true}, {"kluc", kluc(i)}}.dump());
        json j = json::parse(o.telo);
        j["kod"] = o.kod;
        return j;
    }
    // A day's journey played to its end by player `i` under `meno`.
    json dohraj(int i, const std::string &meno) {
        const json l = denna(i);
        if (l["kod"] != 201) return l;
        const Odpoved o =
            ziadaj("POST", "/api/v1/vysledky", nahraj_hru(l["seed"].get<uint32_t>(), meno).nahravka,
                   l["listok"].get<std::string>());
        json j = json::parse(o.telo);
        j["kod"] = o.kod;
        return j;
    }
};

} // namespace

TEST(Denne, TheDayIsTheServersAndItsSeedIsDrawnOnce) {
    Subory s;
    std::vector<uint32_t> seedy;
    for (auto &[meno, db] : s.databazy()) {
        SCOPED_TRACE(meno);
        Server sv(db);
        sv.teraz = D - 1; // 23:59:59 of the day before
        const json a = sv.denna(1);
        ASSERT_EQ(a["kod"], 201) << a;
        EXPECT_EQ(a["den"], "2027-03-27");
        EXPECT_EQ(a["plati_do"], D + 3600);
        sv.teraz = D;
        const json b = sv.denna(2);
        ASSERT_EQ(b["kod"], 201) << b;
        EXPECT_EQ(b["den"], "2027-03-28");
        EXPECT_EQ(b["plati_do"], D + 86400 + 3600);
        EXPECT_NE(b["seed"], a["seed"]);
        // A second later, and a client that says another date: the same day.
        sv.teraz = D + 1;
        const Odpoved c =
            sv.ziadaj("POST", "/api/v1/hry",
                      json{{"denna", true}, {"kluc", kluc(3)}, {"den", "2027-03-29"}}.dump());
        ASSERT_EQ(c.kod, 201);
        EXPECT_EQ(json::parse(c.telo)["seed"], b["seed"]);
        EXPECT_EQ(json::parse(c.telo)["den"], "2027-03-28");
        seedy.push_back(b["seed"]);

        // One attempt a player a day, begun or finished; none without a key.
        json d = sv.denna(2);
        EXPECT_EQ(d["kod"], 409) << d;
        EXPECT_FALSE(d.contains("hra"));
        // Played live, it is nowhere to be watched before the day's end.
        const std::string h =
            hra_nahravky(*precitaj(nahraj_hru(b["seed"].get<uint32_t>()).nahravka).n);
        const Odpoved z = sv.ziadaj("POST", "/api/v1/zive?od=0",
                                    h.substr(0, h.find('\n', h.find("\nv ") + 1) + 1),
                                    b["listok"].get<std::string>());
        ASSERT_EQ(z.kod, 200) << z.telo;
        const int64_t hra = json::parse(z.telo)["id"];
        EXPECT_TRUE(json::parse(sv.ziadaj("GET", "/api/v1/zive").telo)["hry"].empty());
        Odpoved o = sv.ziadaj("GET", "/api/v1/zive/" + std::to_string(hra));
        EXPECT_EQ(o.kod, 403);
        EXPECT_EQ(json::parse(o.telo)["otvori"], D + 86400);
        d = sv.denna(2);
        EXPECT_EQ(d["hra"], hra);
        for (const std::string &telo :
             {std::string(R"({"denna": true})"), R"({"denna": 1, "kluc": ")" + kluc(4) + "\"}"}) {
            const Odpoved o = sv.ziadaj("POST", "/api/v1/hry", telo);
            EXPECT_EQ(o.kod, 400) << telo;
        }
        // The world's game is as it was, beside it.
        const Odpoved w = sv.ziadaj("POST", "/api/v1/hry", json{{"kluc", kluc(2)}}.dump());
        EXPECT_EQ(w.kod, 201);
        EXPECT_FALSE(json::parse(w.telo).contains("den"));
    }
    // Drawn, never derived from the date: each fresh database its own.
    ASSERT_GE(seedy.size(), 2u);
    EXPECT_NE(seedy[0], seedy[1]);
}

TEST(Denne, TheDaysBoardRanksByTheGameCountsStreaksAndShowsNothingBeforeItsEnd) {
    // Streaks count UTC days, whatever the zone's clocks do that week.
    const char *tz = std::getenv("TZ");
    const std::string bolo = tz ? tz : "";
    setenv("TZ", "Europe/Bratislava", 1);
    tzset();
    Subory s;
    for (auto &[meno, db] : s.databazy()) {
        SCOPED_TRACE(meno);
        Server sv(db);
        // Player 1 every day of a week spanning the change, 2 on its last
        // two, 3 on its last but not the day before.
        for (int d = -6; d <= 0; ++d) {
            sv.teraz = D + d * int64_t{86400} + 43200;
            ASSERT_EQ(sv.dohraj(1, "Tyzden")["kod"], 201);
            if (d >= -1) {
                ASSERT_EQ(sv.dohraj(2, "Dva")["kod"], 201);
            }
            if (d == -2) {
                ASSERT_EQ(sv.dohraj(3, "Tri")["kod"], 201);
            }
        }
        json r = sv.dohraj(3, "Tri");
        ASSERT_EQ(r["kod"], 201);
        const int64_t id = r["id"];
        // The same seed and the same answers: a tie, the earlier first.
        Odpoved o = sv.ziadaj("GET", "/api/v1/denne");
        ASSERT_EQ(o.kod, 200);
        json b = json::parse(o.telo);
        EXPECT_EQ(b["den"], "2027-03-28");
        EXPECT_EQ(b["spolu"], 3);
        ASSERT_EQ(b["vysledky"].size(), 3u);
        const struct {
            const char *meno;
            int seria;
        } cakane[] = {{"Tyzden", 7}, {"Dva", 2}, {"Tri", 1}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(b["vysledky"][i]["poradie"], i + 1);
            EXPECT_EQ(b["vysledky"][i]["meno"], cakane[i].meno);
            EXPECT_EQ(b["vysledky"][i]["seria"], cakane[i].seria);
        }
        EXPECT_EQ(sv.ziadaj("GET", "/api/v1/denne/2027-03-28").telo, o.telo);
        EXPECT_EQ(json::parse(sv.ziadaj("GET", "/api/v1/denne/2027-03-22").telo)["spolu"], 1);
        o = sv.ziadaj("GET", "/api/v1/denne/2027-03-28/desat.txt");
        ASSERT_EQ(o.kod, 200);
        ASSERT_EQ(o.telo.size(), 150u);
        EXPECT_EQ(z_obrazu(o.telo).meno[0], "Tyzden");
        for (const char *c : {"/api/v1/denne/2027-03-29", "/api/v1/denne/2027-03-29/desat.txt",
                              "/api/v1/denne/2027-02-30", "/api/v1/denne/27-03-28"})
            EXPECT_EQ(sv.ziadaj("GET", c).kod, 404) << c;
        // The world's table holds none of it.
        EXPECT_EQ(json::parse(sv.ziadaj("GET", "/api/v1/desat").telo)["desat"].size(), 0u);
        EXPECT_EQ(json::parse(sv.ziadaj("GET", "/api/v1/vysledky").telo)["spolu"], 0);

        // No spoilers: its recording opens at the day's end.
        const std::string n = "/api/v1/vysledky/" + std::to_string(id);
        EXPECT_EQ(sv.ziadaj("GET", n + "/cesta").kod, 403);
        o = sv.ziadaj("GET", n + "/nahravka");
        EXPECT_EQ(o.kod, 403);
        EXPECT_EQ(json::parse(o.telo)["otvori"], D + 86400);
        json v = json::parse(sv.ziadaj("GET", n).telo);
        EXPECT_FALSE(v.contains("nahravka"));
        EXPECT_EQ(v["otvori"], D + 86400);
        sv.teraz = D + 86400;
        EXPECT_EQ(sv.ziadaj("GET", n + "/nahravka").kod, 200);
        // Its journey day by day, as the game's own code replays it.
        const Odpoved prva = sv.ziadaj("GET", n + "/cesta");
        EXPECT_EQ(sv.ziadaj("GET", n + "/cesta").telo, prva.telo); // drawn once, kept
        const json c = json::parse(prva.telo);
        EXPECT_EQ(c["dni"][0]["den"], 1) << c;
        EXPECT_EQ(c["dni"][0]["ostava"], 40000);
        EXPECT_LE(c["dni"].back()["den"].get<int64_t>(), v["dni"].get<int64_t>());
        EXPECT_TRUE(json::parse(sv.ziadaj("GET", n).telo).contains("nahravka"));
        // A day's finished journey answers the second ask with its result.
        sv.teraz = D + 86399;
        r = sv.denna(3);
        EXPECT_EQ(r["kod"], 409);
        EXPECT_EQ(r["id"], id);
    }
    if (tz)
        setenv("TZ", bolo.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A game idle ten minutes leaves the lobby (at nine it is there, with how
// long it has been idle), and is still followed by its link.
TEST(Lobby, AGameIdleTenMinutesLeavesItAndIsStillFollowed) {
    Subory s;
    for (auto &[meno, db] : s.databazy()) {
        SCOPED_TRACE(meno);
        Server sv(db);
        const Odpoved l = sv.ziadaj("POST", "/api/v1/hry");
        ASSERT_EQ(l.kod, 201);
        const json j = json::parse(l.telo);
        const std::string h =
            hra_nahravky(*precitaj(nahraj_hru(j["seed"].get<uint32_t>()).nahravka).n);
        const Odpoved z = sv.ziadaj("POST", "/api/v1/zive?od=0",
                                    h.substr(0, h.find('\n', h.find("\nv ") + 1) + 1),
                                    j["listok"].get<std::string>());
        ASSERT_EQ(z.kod, 200) << z.telo;
        const int64_t id = json::parse(z.telo)["id"];
        for (const auto &[po, je] :
             std::vector<std::pair<int64_t, bool>>{{540, true}, {600, true}, {601, false}}) {
            sv.teraz = D + po;
            const json lobby = json::parse(sv.ziadaj("GET", "/api/v1/zive").telo);
            SCOPED_TRACE(po);
            ASSERT_EQ(lobby["hry"].size(), je ? 1u : 0u) << lobby;
            EXPECT_EQ(lobby["spolu"], je ? 1 : 0);
            if (je) {
                EXPECT_EQ(lobby["hry"][0]["id"], id);
                EXPECT_EQ(lobby["hry"][0]["posledne"], D); // idle since
            }
        }
        EXPECT_NE(sv.ziadaj("GET", "/api/v1/zive/" + std::to_string(id)).kod, 404);
    }
}
