// SPDX-License-Identifier: MIT
// The world's table store on a server that answers as each case says: the
// world top ten on the game's screen, the rank beyond it, and every way the
// server can fail, after which the platform's own table stands in.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "svet/svet.h"
#include "tests/spolocne/hrac.h"

namespace {

// Plays the world's table store against a scripted server and checks both what the player sees and
// what was sent. The first test takes a ticket, ends a journey of 70 days on the store and
// compares the screen, the failure kept, the backup table and the journey put aside. The second
// hands over a kept game by its ticket, and the third follows a live game through streams that
// break. Requests and opened paths are logged as they come, so that retries can be counted and
// their contents checked. LISTOK is a ticket the client accepts, and submissions are expected to
// carry it.
const std::string LISTOK(32, 'a');

// Answers by "METHOD path", in order; the last one of each kept repeating.
struct Server {
    // The path in the key includes its query, so "GET /api/v1/vysledky?kolko=1" has a queue apart
    // from the submissions to "POST /api/v1/vysledky".
    std::map<std::string, std::deque<Odozva>> odpovede;
    std::vector<Poziadavka> poziadavky;
    // The returned function holds a pointer to this Server, which therefore has to stay in place
    // for as long as the store may ask.
    Siet siet() {
        return [this](const Poziadavka &p) {
            poziadavky.push_back(p);
            // A request no case foresaw gets an empty queue here and then status 0, as if there
            // were no connection, so a case leaves out the paths it wants to fail.
            auto &q = odpovede[p.metoda + " " + p.cesta];
            if (q.empty()) return Odozva{0, "", "Connection"};
            Odozva o = q.front();
            // The last answer is never taken out. With the default table and then s_nami() queued,
            // the first load gets the default one and each later load the one with us in it.
            if (q.size() > 1) q.pop_front();
            return o;
        };
    }
};

std::string rychli() { // ten results of one day: nothing played enters
    Tabulka t = z_obrazu("");
    for (int i = 0; i < 10; ++i) {
        t.meno[i] = "Rychly";
        t.dni[i] = 1;
    }
    return obraz(t);
}

// The days and money are those the test below ends its journey with, so the row from the server
// reads like one the backup table would show for the same result.
std::string s_nami() { // the default table with us at the top
    Tabulka t = z_obrazu("");
    t.meno[0] = "Ja";
    t.dni[0] = 70;
    t.penazi[0] = 500;
    return obraz(t);
}

} // namespace

// Each case runs in the order of a real game: a ticket first, then the store, then the end of the
// journey on it, and the checks last.
TEST(Svet, TheWorldTableAndEveryWayTheServerFails) {
    // The seed is above 2147483647, the largest signed 32-bit number, but fits in an unsigned one,
    // so reading it as signed would show.
    const std::string listok = "{\"listok\": \"" + LISTOK + "\", \"seed\": 4000000000}";
    const std::string predvolena = obraz(z_obrazu(""));
    const struct {
        const char *co;
        std::map<std::string, std::deque<Odozva>> odpovede;
        // What is typed at the name prompt; empty where the result does not enter the table and
        // nothing is asked.
        std::string vstup;
        bool meno;          // the name is asked
        std::string tabula; // a line the table screen shows
        std::string pod;    // what is said below it
        // Compared whole with sv->chyba(); empty also means that no notice may be given.
        std::string chyba;  // kept for the person running the program
        bool zaloha;        // the platform's table took the result
        // Set where trying later may help: no answer, a 500, or a world table that could not be
        // read. A refusal such as 422 or 400 is final, and without a ticket there is nothing to
        // submit with, so those cases use the backup table alone.
        bool odlozena;      // the journey is kept to be submitted later
    } pripady[] = {
        {"ranked in the ten",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}, {200, s_nami(), ""}}},
          {"POST /api/v1/vysledky", {{201, "{\"poradie\": 1}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní a ostalo mu   500",
         "",
         "",
         false,
         false},
        {"ranked beyond the ten",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, rychli(), ""}}},
          {"POST /api/v1/vysledky", {{201, "{\"poradie\": 15}", ""}}},
          {"GET /api/v1/vysledky?kolko=1", {{200, "{\"spolu\": 20}", ""}}}},
         "",
         false,
         "    Rychly  za   1 dní",
         "           Vo svete si na 15. mieste z 20 cestovateľov.\n\n",
         "",
         false,
         false},
        {"ranked tenth: no line below the table",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}, {200, s_nami(), ""}}},
          {"POST /api/v1/vysledky", {{201, "{\"poradie\": 10}", ""}}},
          {"GET /api/v1/vysledky?kolko=1", {{200, "{\"spolu\": 20}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "",
         false,
         false},
        {"asked to come back, then ranked",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}, {200, s_nami(), ""}}},
          {"POST /api/v1/vysledky",
           {{503, "{\"chyba\": \"later\"}", ""}, {201, "{\"poradie\": 1}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "",
         false,
         false},
        {"the answer lost: its own recording found taken",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}, {200, s_nami(), ""}}},
          {"POST /api/v1/vysledky", {{0, "", "Read"}, {409, "{\"id\": 7}", ""}}},
          {"GET /api/v1/vysledky/7", {{200, "{\"poradie\": 1}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "",
         false,
         false},
        {"refused",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}}},
          {"POST /api/v1/vysledky", {{422, "{\"chyba\": \"the journey ended in jail\"}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "HTTP 422: the journey ended in jail",
         true,
         false},
        {"gone before the end",
         {{"POST /api/v1/hry", {{201, listok, ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "Connection (asked twice)",
         true,
         true},
        {"a table that is no table",
         {{"POST /api/v1/hry", {{201, listok, ""}}}, {"GET /desat.txt", {{200, "short", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "the world table is not 150 bytes",
         true,
         true},
        {"a reason that would command the terminal",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}}},
          {"POST /api/v1/vysledky", {{400, "{\"chyba\": \"\\u001b]0;x\\u0007\\ny\"}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "HTTP 400: ?]0;x??y",
         true,
         false},
        {"no ticket",
         {{"POST /api/v1/hry", {{429, "{\"chyba\": \"wait\"}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "HTTP 429: wait",
         true,
         false},
        {"a ticket that would break a header",
         {{"POST /api/v1/hry", {{201, "{\"listok\": \"ab\\r\\nX: y\", \"seed\": 1}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "the server's answer is not a ticket",
         true,
         false},
        {"no answer to the submission, twice: kept, told with the time waited",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}}},
          {"POST /api/v1/vysledky", {{0, "", "no answer within 20 s", 20000}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "no answer within 20 s (asked twice, 40 s in all)",
         true,
         true},
        {"the server in trouble at the submission",
         {{"POST /api/v1/hry", {{201, listok, ""}}},
          {"GET /desat.txt", {{200, predvolena, ""}}},
          {"POST /api/v1/vysledky", {{500, "{\"chyba\": \"disk full\"}", ""}}}},
         "Ja\n",
         true,
         "        Ja  za  70 dní",
         "",
         "HTTP 500: disk full",
         true,
         true},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.co);
        // The server, the backup and the kept journeys are new for each case, so nothing left by
        // one can satisfy the checks of the next.
        Server srv;
        srv.odpovede = p.odpovede;
        Pamat zaloha;
        std::vector<std::string> oznamy;
        std::map<std::string, std::string> odlozene;
        Odklad odk;
        // The key is counted before the insertion and the returned one after it: the first journey
        // is stored as "k0" when the map is empty, and size 1 less 1 gives "k0" again.
        odk.uloz = [&](const std::string &hra, std::string &) {
            odlozene["k" + std::to_string(odlozene.size())] = hra;
            return "k" + std::to_string(odlozene.size() - 1);
        };
        // Gets the key uloz returned. A journey may be stored first and removed once the world has
        // answered; the check below looks only at what remains at the end.
        odk.zmaz = [&](const std::string &kde) { odlozene.erase(kde); };
        // Declared after everything its callbacks refer to, so it is destroyed before them.
        const std::unique_ptr<Svet> sv = svet(
            srv.siet(), zaloha.sklad(), [&](const Zlyhanie &z) { oznamy.push_back(z.preco); }, odk);
        uint32_t seed = 0;
        const std::string e = sv->novy(seed, false);
        // The case's name decides here: one with the word "ticket" in it expects novy to fail. A
        // new case whose ticket is granted must not use that word in its name.
        const bool bez_listka = std::string(p.co).find("ticket") != std::string::npos;
        EXPECT_EQ(e.empty(), !bez_listka);
        if (!bez_listka) {
            // The seed started as 0, so this value can only have come from the server's answer.
            EXPECT_EQ(seed, 4000000000u);
        }
        // Not a real recording: the store is expected to send the text as it stands, which the
        // check of the request's body relies on.
        const Sklad s = sv->sklad([] { return std::string("NAHRAVKA"); });
        // 70 days enter the default table and so bring up the name prompt, but do not enter the
        // one from rychli(), where all ten took one day.
        const Skoncene k = skonci(s, p.vstup, 70, 500);
        EXPECT_EQ(k.von.find("ctené meno") != std::string::npos, p.meno) << k.von;
        EXPECT_NE(k.von.find(p.tabula), std::string::npos) << k.von;
        // Matched at the very end of the output, so an empty `pod` means that nothing follows the
        // table, neither a rank nor the "<EOF>" that skonci adds when input runs out.
        EXPECT_TRUE(k.von.ends_with("...\n\n" + p.pod)) << k.von;
        EXPECT_EQ(k.chyba, ""); // never the game's file messages
        EXPECT_EQ(k.von.find("desat.txt"), std::string::npos);
        EXPECT_EQ(sv->chyba(), p.chyba);
        // One notice for a whole journey, however many requests failed: a server gone before the
        // end still gives a single one.
        EXPECT_EQ(oznamy.size(), p.chyba.empty() ? 0u : 1u);
        EXPECT_EQ(zaloha.obsah() != "<none>", p.zaloha) << zaloha.obsah();
        // Kept with its ticket's line, until the world has it or refuses it.
        EXPECT_EQ(odlozene.size(), p.odlozena ? 1u : 0u);
        // The store's own word on whether a journey is kept has to agree with the map.
        EXPECT_EQ(sv->odlozena().empty(), !p.odlozena);
        if (p.odlozena) {
            EXPECT_EQ(odlozene.begin()->second, "NAHRAVKA" + riadok_listka(LISTOK));
        }
        // A request asked again counts on from the time its first try waited.
        for (size_t i = 1; i < srv.poziadavky.size(); ++i)
            if (srv.poziadavky[i].cesta == srv.poziadavky[i - 1].cesta &&
                srv.poziadavky[i].metoda == "POST" && p.chyba.find("40 s") != std::string::npos) {
                // Reached only in the case whose message has "40 s" in it: the first try waited
                // 20000 ms, the second starts from that figure, and together they make the 40 s
                // told to the player.
                EXPECT_EQ(srv.poziadavky[i].uz_ms, 20000);
            }
        for (const Poziadavka &q : srv.poziadavky)
            if (q.cesta == "/api/v1/vysledky") {
                // Holds for every submission, the repeated ones too. The question for the number
                // of travellers has a query in its path and is not compared.
                EXPECT_EQ(q.listok, LISTOK);
                EXPECT_EQ(q.telo, "NAHRAVKA");
                EXPECT_EQ(q.typ, "text/plain; charset=utf-8");
            }
    }
}

// A kept game handed over later by its ticket: the world's screen when it
// is taken (or was, at a try whose answer was lost), the reason when not.
TEST(Svet, AKeptGameIsHandedOverByItsTicket) {
    const struct {
        const char *co;
        std::map<std::string, std::deque<Odozva>> odpovede;
        // Handed to odovzdaj as it is, since here no novy comes first to supply a ticket.
        std::string listok;
        std::string chyba;
        // Whether a world table comes back to be shown; in these cases it does exactly when the
        // failure is empty.
        bool tabulka;
        long long miesto; // beyond the ten; 0: none
    } pripady[] = {
        {"ranked beyond the ten",
         {{"POST /api/v1/vysledky", {{201, "{\"poradie\": 15}", ""}}},
          {"GET /desat.txt", {{200, rychli(), ""}}},
          {"GET /api/v1/vysledky?kolko=1", {{200, "{\"spolu\": 20}", ""}}}},
         LISTOK,
         "",
         true,
         15},
        {"taken before, its answer lost",
         {{"POST /api/v1/vysledky", {{409, "{\"id\": 3}", ""}}},
          {"GET /api/v1/vysledky/3", {{200, "{\"poradie\": 2}", ""}}},
          {"GET /desat.txt", {{200, s_nami(), ""}}}},
         LISTOK,
         "",
         true,
         0},
        {"expired",
         {{"POST /api/v1/vysledky", {{410, "{\"chyba\": \"this ticket has expired\"}", ""}}}},
         LISTOK,
         "HTTP 410: this ticket has expired",
         false,
         0},
        {"no server", {}, LISTOK, "Connection (asked twice)", false, 0},
        {"a ticket that would break a header",
         {},
         "ab\r\nX: y",
         "not a ticket of this game's servers",
         false,
         0},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.co);
        Server srv;
        srv.odpovede = p.odpovede;
        Pamat zaloha;
        // Made without a notice callback or a place to keep journeys: the outcome comes back from
        // odovzdaj itself.
        const std::unique_ptr<Svet> sv = svet(srv.siet(), zaloha.sklad());
        std::optional<Tabulka> t;
        std::optional<Miesto> m;
        // t and m go in empty, so a value in either afterwards was put there by this call.
        EXPECT_EQ(sv->odovzdaj("NAHRAVKA", p.listok, t, m), p.chyba);
        EXPECT_EQ(t.has_value(), p.tabulka);
        // No rank reads as 0. The game found taken is second in the world, and since that is
        // within the ten, m has to stay empty although the server gave a rank.
        EXPECT_EQ(m ? m->poradie : 0, p.miesto);
        if (m) {
            EXPECT_EQ(m->spolu, 20);
        }
        for (const Poziadavka &q : srv.poziadavky)
            if (q.cesta == "/api/v1/vysledky") {
                // For the ticket with a line break this also shows that it was not sent: a
                // submission carrying it would differ from LISTOK.
                EXPECT_EQ(q.listok, LISTOK);
                EXPECT_EQ(q.telo, "NAHRAVKA");
            }
        EXPECT_EQ(zaloha.obsah(), "<none>"); // never the platform's own table
    }
}

// A followed game's stream that breaks is opened again from the last byte
// its events said it had, up to its end; one the server says is not there
// is given up at once, and so is one that fails to open time after time.
TEST(Svet, AFollowedStreamThatBreaksIsAskedAgainFromTheBytesHad) {
    std::vector<std::string> cesty;
    // One inner list for each opening of the stream, and one string for each piece read from it.
    // The first stream stops inside the event with id 50, so the last complete event is the one
    // with id 40.
    std::vector<std::vector<std::string>> prudy = {
        {"id: 40\ndata: v 1 0a\n\n", "id: 50\nda"}, // broken halfway through an event
        {"id: 60\ndata: v 2 0b\n\nevent: koniec\ndata: {\"id\":5}\n\n"},
    };
    auto otvor = [&](const std::string &cesta) -> Kusy {
        cesty.push_back(cesta);
        // The nth opening gets the nth list, and openings past the last get an empty one that
        // fails at its first read. The pieces are shared because the returned function may be
        // copied, and the copies must go on from the same place.
        auto kusy = std::make_shared<std::vector<std::string>>(
            cesty.size() <= prudy.size() ? prudy[cesty.size() - 1] : std::vector<std::string>{});
        return [kusy](std::string &kus, std::string &chyba) {
            if (kusy->empty()) {
                // A stream that has run out of pieces always ends in a failure, so only the event
                // "koniec" can end the following properly.
                chyba = "Connection reset by peer";
                return false;
            }
            kus = kusy->front();
            kusy->erase(kusy->begin());
            return true;
        };
    };
    Pamat zaloha;
    const std::unique_ptr<Svet> sv = svet({}, zaloha.sklad(), {}, {}, {}, otvor);
    Svet::Sledovanie dalej = sv->sleduj(7);
    std::string riadky, vsetky, koniec, chyba;
    while (dalej(riadky, koniec, chyba)) vsetky += riadky;
    // Each line arrives once: the half event was dropped, not joined to the next stream's first
    // piece.
    EXPECT_EQ(vsetky, "v 1 0a\nv 2 0b\n");
    EXPECT_EQ(koniec, R"({"id":5})");
    // The break was mended by opening the stream again, so it is not reported.
    EXPECT_EQ(chyba, "");
    // The second path asks from 40, not 50, and there is no third: after "koniec" the stream is
    // not opened again.
    EXPECT_EQ(cesty, (std::vector<std::string>{"/api/v1/zive/7", "/api/v1/zive/7?od=40"}));

    // Not there: given up at once. Failing to open: given up after its tries.
    cesty.clear();
    // otvor refers to both lists, so from here on every opening through it gives a stream that
    // fails at once.
    prudy.clear();
    auto nie_je = [&](const std::string &cesta) -> Kusy {
        cesty.push_back(cesta);
        return [](std::string &, std::string &chyba) {
            chyba = "HTTP 404";
            return false;
        };
    };
    // The Svet made here is gone at the end of this statement while dalej is still called below,
    // so a follower has to hold everything it needs by itself.
    dalej = svet({}, zaloha.sklad(), {}, {}, {}, nie_je)->sleduj(7);
    EXPECT_FALSE(dalej(riadky, koniec, chyba));
    EXPECT_EQ(chyba, "HTTP 404");
    EXPECT_EQ(cesty.size(), 1u);
    cesty.clear();
    // Back to the first store, whose openings now all fail, but with a broken connection instead
    // of an answer from the server.
    dalej = sv->sleduj(8);
    EXPECT_FALSE(dalej(riadky, koniec, chyba));
    EXPECT_EQ(chyba, "Connection reset by peer");
    // The first opening and then pokusov_sledovania further ones: a limit of 3 would make 4 paths.
    EXPECT_EQ(cesty.size(), static_cast<size_t>(pokusov_sledovania) + 1);
}
