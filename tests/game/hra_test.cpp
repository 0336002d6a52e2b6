// SPDX-License-Identifier: MIT
// Whole games through the driver: the intro, the order of the phases, the
// bet, the endings.
#include <gtest/gtest.h>

#include "tests/spolocne/hrac.h"

namespace {

// 20000 is the balance a new Hra starts with. A test that sets h.s.banka must write out its own
// text, as the jail test does.
const std::string VYBER = "Pred cestou by si si mal nejaké peniaze z banky vytiahnuť.\n"
                          "Máš tam 20000 peňazí. Koľko si vezmeš? > ";

// The day opening with nothing on offer: three draws.
const std::initializer_list<std::pair<int, int>> NIC = {{101, 0}, {100, 0}, {100, 0}};

// Runs from the cleared screen to the bank question, so the next expected text is whatever follows
// the answer to that question.
std::string rano_bez_ponuky(int den, long ostava, long hotovost) {
    return FF + std::to_string(den) + ". deň.\n\nEšte ti ostáva " + std::to_string(ostava) +
           " km.\nMáš pri sebe " + std::to_string(hotovost) +
           " peňazí.\nMomentálne sa na tomto mieste nedá nič zarobiť...\nĎalej sa dá ísť "
           "pešo.\n\nChceš nájsť bankomat ?(A/N) > ";
}

// With nothing to earn the work question is left out, so this follows straight after a no to the
// bank.
const std::string CESTOVAT = "Na cestovanie máš ešte 12 hodín. Posunieš sa ešte o nejaký\nten "
                             "kilometrík? (A/N) > ";

} // namespace

TEST(Uvod, ShownExactlyThenEnterClearsIt) {
    Hra h;
    // The single Enter is used up by the intro, so the game stops at the withdrawal. The last line
    // end is what it prints when the input runs out.
    EXPECT_EQ(zahraj(h, "\n"), FF + UVOD + FF + VYBER + "\n");
}

TEST(Uvod, TextTypedBeforeEnterIsDropped) {
    Hra h;
    EXPECT_EQ(zahraj(h, "500\n"), FF + UVOD + FF + VYBER + "\n");
    // The intro's wait took the whole line. Had the 500 reached the withdrawal, it would be in
    // cash now.
    EXPECT_EQ(h.s.hotovost, 0);
}

TEST(Hra, EndOfInputAtTheIntroEndsTheGame) {
    Hra h;
    EXPECT_EQ(zahraj(h, ""), FF + UVOD + "\n");
}

TEST(Hra, ChanceIsSeededAfterTheFirstWithdrawal) {
    Hra h;
    Terminal t{"\n700\n"};
    pripoj(h.k, t);
    int volania = 0;
    // The clock stands in for the moment of seeding: the 700 must already be in hand when it is
    // read. Seeding at the start of the game would find 0 here.
    h.hodinky = [&] {
        ++volania;
        EXPECT_EQ(h.s.hotovost, 700);
        return 0x12345LL;
    };
    hraj(h);
    EXPECT_EQ(volania, 1);
    EXPECT_EQ(h.s.den, 1);
    // The input ends after the withdrawal, so the game has only opened day 1. The clock counts by
    // its low 16 bits, 0x12345 becoming 0x2345, and a second generator seeded with that must give
    // the same first roll, the wage.
    Nahoda r;
    randomize(r, 0x2345);
    EXPECT_EQ(h.d.zarobok, random(r, 101)); // the day's first draw
}

TEST(Hra, SameSeedAndAnswersReplayTheSameGame) {
    // Long enough to reach a second day, as checked below, so the comparison covers draws from
    // several phases and not just the opening.
    const std::string vstup = "\n800\na\n100\na\n3\nh\na\nn\n4\n\n\n\nn\nn\na\nb\n2\n\n\n\n";
    Hra a, b, c;
    std::string prva = zahraj(a, vstup, 4242);
    // Adding 65536 leaves the low 16 bits as they were, so the clock starts the same game. Adding
    // 1 changes them.
    EXPECT_EQ(zahraj(b, vstup, 4242 + 65536), prva);
    EXPECT_NE(zahraj(c, vstup, 4243), prva);
    EXPECT_GE(a.s.den, 2);
    // A seed given whole: up to 65535 the clock's games, beyond them its own
    // 32-bit state, which no clock gives.
    Hra d, e;
    // A seed set here wins over the clock, which is passed as 7 but must not matter.
    d.semienko = 4242;
    EXPECT_EQ(zahraj(d, vstup, 7), prva);
    e.semienko = 4242 + 65536;
    EXPECT_NE(zahraj(e, vstup, 4242), prva);
}

TEST(Hra, OneDayJourneyFromIntroToTheTable) {
    Pamat dir;
    Hra h;
    h.sklad = dir.sklad();
    // Five hours at 5.0 km/h make 25 km, more than the 20 left, so the journey ends on its first
    // day.
    h.s.ostava = 20;
    dane(h, NIC);
    // The queue follows the order of play: the three opening draws, the walk with 40 for 5.0 km/h,
    // then a night without an event.
    h.r.poradie.insert(h.r.poradie.end(), {{41, 40}, {20, 0}});
    // The answers in turn: Enter at the intro, nothing withdrawn, no bank, yes to travel, on foot,
    // 5 hours, Enter at the waits, and the name.
    const std::string von = zahraj(h, "\n0\nn\na\nn\n5\n\n\nĽudovít Štúr\n");
    // This is a printf format, so it may hold no percent sign but the one for the place.
    const std::string tabulka_riadok =
        "           %2d.     nobody  za 999 dní a ostalo mu     0 peňazí...\n\n";
    // 5 of 12 hours are 41.7% and the 7 rested ones 58.3%. 25 km of 40000 are 0.06%, shown as
    // 0.1%. The 20000 in the bank and the 25000 won make 45000. The name is cut after ten
    // characters, not ten bytes: what is kept of it takes 13 bytes in UTF-8.
    std::string ocakavane =
        FF + UVOD + FF + VYBER + "Teraz máš pri sebe 0 peňazí.\n\n" + rano_bez_ponuky(1, 20, 0) +
        CESTOVAT + "Zvoľ dop. prostriedok. N.) Nohy. (N) > Koľko hodín takto pôjdeš? (1 - 12) > " +
        "Nabral si priemernú rýchlosť 5.0 km/hod a prekonal si úspešne 25 km.\n" + FF + FF +
        "Takže si to spravil za 1 dní. Vyhral si svojich 25 tácov a stal si sa hrdinom\nvšetkých "
        "nočných klubov.\nMáš teraz 45000 peňazí.\n\n"
        "Ale ak ťa ešte zaujímajú nejaké tie štatistické údaje ohľadom tvojej\nveľkej cesty, tak "
        "tu sú:\n1.) Každý deň si mal k dispozícii 12 hodín. Využil si ich nasledovne:\n"
        " - 41.7% času tvojho výletu si cestoval\n"
        " - 0.0% času tvojho výletu si pracoval\n"
        " - 0.0% času tvojho výletu ťa stáli banky a bankomaty\n"
        " - 58.3% času tvojho výletu si nečinne oddychoval\n"
        "2.) A cestoval si takto:\n"
        " - 0.0% cesty, čo je asi 0 km si sa viezol vlakom\n"
        " - 0.0% cesty, čo je asi 0 km si sa trepal v autobuse\n"
        " - 0.1% cesty, čo je asi 25 km si si poctivo odšľapal\n" +
        FF +
        "Dostal si sa medzi desiatich najrýchlejších.\nMôžeš tu zanechať svoje ctené meno: " + FF +
        "                      DESAŤ NAJLEPŠĺCH CESTOVATEĽOV\n\n"
        "            1. Ľudovít Št  za   1 dní a ostalo mu 45000 peňazí...\n\n";
    // The store starts without a table, so places 2 to 10 show the filler rows and the new entry
    // stands above them.
    for (int i = 2; i <= 10; ++i) {
        char riadok[128];
        std::snprintf(riadok, sizeof riadok, tabulka_riadok.c_str(), i);
        ocakavane += riadok;
    }
    // The rest of the over-long name answers the final wait, so the game ends.
    EXPECT_EQ(von, ocakavane);
    EXPECT_TRUE(h.r.poradie.empty());
    EXPECT_EQ(dir.obsah().size(), 150u);
}

struct Stavka {
    // Days already finished; the arrival falls on the next one, den_pred + 1.
    int16_t den_pred, energia;
    int hodin;
    int16_t dni;
    std::string verdikt;
    long penazi;
};

TEST(Hra, TheBetIsWonInEightyDaysAndALostDayCounts) {
    // Arriving on day 80 wins, 20000 + 25000, and on day 81 loses, 20000 - 5000. In the last row
    // 12 hours at 5.0 km/h cost 144 energy and leave no hour for rest, so 100 falls to -44. The
    // collapse that follows adds the day that loses the bet.
    const Stavka pripady[] = {
        {79, 200, 1, 80, "Bolo to tesné, čo? Ale 25 tácov je tvojich.", 45000},
        {80, 200, 1, 81, "To vie človeka nasrať. A 5 litrov je v čudu.\nKvôli jednému blbému dňu.",
         15000},
        // Worn out on the last day: the lost day makes it 81.
        {79, 100, 12, 81, "To vie človeka nasrať. A 5 litrov je v čudu.\nKvôli jednému blbému dňu.",
         15000},
    };
    for (const Stavka &p : pripady) {
        Pamat dir;
        Hra h;
        h.sklad = dir.sklad();
        // One hour at 5.0 km/h covers exactly these 5 km, so a distance of 0 has to count as
        // arrived.
        h.s.ostava = 5;
        h.s.den = p.den_pred;
        h.s.energia = p.energia;
        dane(h, NIC);
        h.r.poradie.push_back({41, 40});
        // The 12-hour row ends in a collapse, which makes no event draw.
        if (p.hodin < 12) h.r.poradie.push_back({20, 0});
        std::string von = zahraj(h, "\n0\nn\na\nn\n" + std::to_string(p.hodin) + "\n\n\n\n\n\n");
        EXPECT_NE(von.find("Takže si to spravil za " + std::to_string(p.dni) + " dní. " +
                           p.verdikt + "\nMáš teraz " + std::to_string(p.penazi) + " peňazí.\n"),
                  std::string::npos)
            << von;
        EXPECT_EQ(h.s.den, p.dni);
    }
}

TEST(Hra, JailEndsTheGameWithoutBetOrTable) {
    Pamat dir;
    Hra h;
    h.sklad = dir.sklad();
    h.s.banka = 300;
    // In order: no work, a train, no bus, a fare of 0.80 plus two tenths, no incident, 100 km/h,
    // caught.
    dane(h, {{101, 0}, {100, 50}, {100, 0}, {23, 2}, {600, 500}, {1201, 700}, {20, 1}});
    const std::string von = zahraj(h, "\n0\nn\na\nv\n2\na\n\n");
    EXPECT_EQ(von, FF + UVOD + FF +
                       "Pred cestou by si si mal nejaké peniaze z banky vytiahnuť.\nMáš tam 300 "
                       "peňazí. Koľko si vezmeš? > Teraz máš pri sebe 0 peňazí.\n\n" +
                       FF +
                       "1. deň.\n\nEšte ti ostáva 40000 km.\nMáš pri sebe 0 peňazí.\nMomentálne "
                       "sa na tomto mieste nedá nič zarobiť...\nĎalej sa dá ísť pešo, vlakom "
                       "(1.00 pen./km).\n\nChceš nájsť bankomat ?(A/N) > " +
                       CESTOVAT +
                       "Zvoľ dop. prostriedok. V.) Vlak ,N.) Nohy. (V/N) > Koľko hodín takto "
                       "pôjdeš? (1 - 12) > Vlak šiel priemernou rýchlosťou 100 km/hod, takže ti "
                       "už nevyšli\npeniaze, cestoval si iba 0 hodín a prešiel 0 km.\nEšte ti "
                       "ostáva 2 hodiny. Riskneš to na čierno? (A/N) > Oops. Nejako to nevyšlo. "
                       "Chytil ťa revízor a cestu si musel uhradiť spolu s\n500 korunovou "
                       "pokutou. Ale toľko už bohužiaľ v banke nemáš. Ideš za mreže...\n\n     "
                       "Smola...");
    // Without cash the ticket covers none of the 2 hours, so 200 km and the fine make 700. 300 -
    // 700 is kept as a negative balance and not cut to 0.
    EXPECT_EQ(h.s.banka, -400);
    EXPECT_EQ(dir.obsah(), "<none>");
}

TEST(Hra, AScriptedPlayerFinishesTheJourney) {
    Pamat dir;
    Hra h;
    h.sklad = dir.sklad();
    Terminal t;
    int dni = 0, citania = 0;
    t.hrac = [&](const std::string &von) -> std::string {
        // An empty answer ends the input, so a game that goes round in circles stops after 20000
        // reads and does not hang the test.
        if (++citania > 20000) return "";
        // The bank question marks a new day on the screen. Today's 12 hours are still unspent at
        // that point, so the booked hours must make 12 for each earlier day, lost days included.
        if (von.ends_with("Chceš nájsť bankomat ?(A/N) > ")) {
            ++dni;
            EXPECT_EQ(h.s.cesta + h.s.praca + h.s.popen + h.s.oddych, 12 * (h.s.den - 1))
                << "day " << h.s.den;
        }
        return rozumny(h, von);
    };
    pripoj(h.k, t);
    h.hodinky = [] { return 1009LL; };
    hraj(h);
    EXPECT_FALSE(h.basa);
    EXPECT_LE(h.s.ostava, 0);
    // The last night has booked the current day too, hence den here against den - 1 during play.
    EXPECT_EQ(h.s.cesta + h.s.praca + h.s.popen + h.s.oddych, 12 * h.s.den);
    EXPECT_LE(dni, h.s.den); // lost days show no screen
    EXPECT_NE(t.von.find("Takže si to spravil za " + std::to_string(h.s.den) + " dní."),
              std::string::npos);
    EXPECT_NE(t.von.find(" Automat  za "), std::string::npos);
    EXPECT_EQ(dir.obsah().substr(0, 8), std::string("Automat\0", 8));
    EXPECT_EQ(t.poz, t.vstup.size());
    // Holds only for this clock value and this player. A draw added, dropped or moved, or another
    // answer from rozumny, can change the number without any rule being broken.
    EXPECT_EQ(h.s.den, 71);
    EXPECT_NE(t.von.find("Takže si to spravil za 71 dní. Vyhral si svojich 25 tácov"),
              std::string::npos);
}

TEST(Hra, FortyThousandDaysShowTheTrueFigures) {
    Pamat dir;
    Hra h;
    h.sklad = dir.sklad();
    // 39999 days rested, with 40000 in the bank from it.
    h.s.den = 39999;
    // The rest hours match the days, so the sum of 12 a day already holds at the start. Neither
    // figure fits 16 signed bits, which end at 32767: the day becomes 40000 and the hours are
    // 479988.
    h.s.oddych = 39999 * 12;
    h.s.ostava = 20;
    dane(h, NIC);
    h.r.poradie.insert(h.r.poradie.end(), {{41, 40}, {20, 0}});
    const std::string von = zahraj(h, "\n0\nn\na\nn\n5\n\n\n\n");
    EXPECT_NE(von.find(FF + "40000. deň.\n"), std::string::npos);
    EXPECT_NE(von.find("Takže si to spravil za 40000 dní. Len tak"), std::string::npos);
    // 5 hours out of 480000 are 0.001%, shown as 0.0, and the 479995 rested ones round up to
    // 100.0.
    EXPECT_NE(von.find(" - 0.0% času tvojho výletu si cestoval\n"), std::string::npos);
    EXPECT_NE(von.find(" - 100.0% času tvojho výletu si nečinne oddychoval\n"), std::string::npos);
    EXPECT_EQ(h.s.cesta + h.s.praca + h.s.popen + h.s.oddych, 12 * h.s.den);
    EXPECT_EQ(h.chyba, "");
}

namespace {

// Thrown by the terminal at the wait the input would have ended at: the
// screen as it stood then, with nothing of the game after it.
struct Zastavena {};

struct Vysledok {
    std::string von, tabulka, chyba;
    // The result of hraj. It stays 0 when the run was broken off by the exception, so it tells
    // something only for runs that returned.
    int kod;
    bool zastavena;
};

using Priprava = std::function<void(Hra &)>;

// Plays one input on a new store that already holds an old table, so a changed table can be told
// from an untouched one. With zastav the run is broken off at the wait that finds no input, which
// gives the screen to compare the game's own ending with.
Vysledok po(const Priprava &priprav, const std::string &vstup, bool zastav) {
    Pamat dir(stara_tabulka());
    Hra h;
    h.sklad = dir.sklad();
    priprav(h);
    Terminal t{vstup};
    pripoj(h.k, t);
    if (zastav) {
        // The reader is copied before it is replaced. The new one calls the copy; going through
        // h.k.citaj from inside would call itself without end.
        auto citaj = h.k.citaj;
        h.k.citaj = [&t, citaj](char *buf, size_t n) {
            // Tested before the read, so input still waiting is delivered first and the throw
            // comes at the first read with nothing left.
            if (t.poz == t.vstup.size()) throw Zastavena{};
            return citaj(buf, n);
        };
    }
    int kod = 0;
    bool zastavena = false;
    try {
        kod = hraj(h);
    } catch (const Zastavena &) {
        // The exception left hraj in the middle of a wait, so vyprazdni has to run here before
        // t.von is copied into the result.
        vyprazdni(h.k);
        zastavena = true;
    }
    return {t.von, dir.obsah(), h.chyba, kod, zastavena};
}

} // namespace

// Input cut at every byte of whole games (the name for the table in UTF-8,
// and jail, included): the game stops at the wait where its input ended,
// with only a line end after the screen, and the table is as it was.
TEST(Hra, InputEndingAnywhereStopsTheGameWhereItIs) {
    struct Pripad {
        const char *preco;
        // Run on the recorded game and again on each replay, so all of them start from the same
        // seed or the same draws.
        Priprava priprav;
        std::function<std::string(const Hra &, const std::string &)> odpoved;
        std::string vstup;                // typed before the player is asked
        std::vector<std::string> ukazuje; // what the whole game shows: the branches cut through
    };
    const Priprava seed = [](Hra &h) { h.hodinky = [] { return SEED; }; };
    const Pripad pripady[] = {
        {"the scripted player", seed, rozumny, "", {"(B/H) > ", "ctené meno: "}},
        {"one who banks wages, mistypes and types a long name",
         seed,
         [](const Hra &h, const std::string &von) -> std::string {
             if (von.ends_with("(B/H) > ")) return "b\n";
             // Longer than ten characters and starting with a two-byte letter, so some cuts fall
             // inside a letter and some in the part of the name that is dropped.
             if (von.ends_with("ctené meno: ")) return "Ďuro Čierny z Ľubochne\n";
             // On day 0 this answers the intro as well, which drops it. The withdrawal reads +1
             // and ignores the x, which gives the 1 in cash looked for below.
             if (h.s.den == 0) return "+1x\n"; // the first withdrawal, mistyped
             return rozumny(h, von);
         },
         "",
         {"Teraz máš pri sebe 1 peňazí.", "Riskneš to na čierno? (A/N) > ", "ctené meno: "}},
        {"one caught without a ticket or money",
         [](Hra &h) {
             h.hodinky = [] { return SEED; };
             h.s.banka = 300;
             dane(h, {{101, 0}, {100, 50}, {100, 0}, {23, 2}, {600, 500}, {1201, 700}, {20, 1}});
         },
         [](const Hra &, const std::string &) -> std::string { return ""; },
         "\n0\nn\na\nv\n2\na\n\n",
         {"Ideš za mreže..."}},
    };
    for (const Pripad &p : pripady) {
        Pamat dir(stara_tabulka());
        Hra h;
        h.sklad = dir.sklad();
        p.priprav(h);
        Terminal t{p.vstup};
        // The answers end up in t.vstup, so after the game it holds the whole input as if it had
        // been typed beforehand and can be cut for the replays.
        t.hrac = [&](const std::string &von) { return p.odpoved(h, von); };
        pripoj(h.k, t);
        hraj(h);
        // ASSERT is used because the replays mean nothing if the recorded game was not whole.
        // Input left unread would also make the last cuts test nothing.
        ASSERT_EQ(t.poz, t.vstup.size()) << p.preco;
        ASSERT_TRUE(h.dohrana || h.basa) << p.preco;
        for (const std::string &u : p.ukazuje)
            ASSERT_NE(t.von.find(u), std::string::npos) << p.preco << ": " << u;
        const std::string vstup = t.vstup;
        // Goes from no input at all to the whole of it. Two games are played for each length, so
        // the time grows faster than the length of the recording.
        for (size_t i = 0; i <= vstup.size(); ++i) {
            const Vysledok e = po(p.priprav, vstup.substr(0, i), false);
            const Vysledok z = po(p.priprav, vstup.substr(0, i), true);
            // Where z was stopped at a wait, e may add one line end and nothing else. Where z ran
            // to its own finish, the two screens must be equal.
            ASSERT_EQ(e.von, z.von + (z.zastavena ? "\n" : "")) << p.preco << ", cut at " << i;
            // A table written after the input had ended would be found in e but not in z, which
            // was broken off before it.
            ASSERT_EQ(e.tabulka, z.tabulka) << p.preco << ", cut at " << i;
            ASSERT_EQ(e.chyba, "") << p.preco << ", cut at " << i;
            // Running out of input counts as a normal finish, with no error text and a result of
            // 0.
            ASSERT_EQ(e.kod, 0) << p.preco << ", cut at " << i;
        }
    }
}
