// SPDX-License-Identifier: MIT
// One table shared by several players: games at the same moment, a slow
// typist, a game killed while it saves, a full disk, other users.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/spolocne/hrac.h"
#include "tests/spolocne/proces.h"
#include "topten/zaznam.h"

namespace fs = std::filesystem;

namespace {

// The scripted game's input with another name typed at the end.
std::string s_menom(const std::string &vstup, const std::string &meno) {
    // The search runs from the end so that the last name line is the one replaced, and the 8
    // skipped characters are "Automat" plus its newline. With "Rychly", an input ending in
    // "Automat\n" ends in "Rychly\n". The input must contain that line, as position i is used
    // without a check.
    size_t i = vstup.rfind("Automat\n");
    return vstup.substr(0, i) + meno + "\n" + vstup.substr(i + 8);
}

// Reads the first ten names into a set, so order and rank drop out of the comparison and equal
// names count once. A result of ten names therefore means ten different players.
std::set<std::string> mena(const std::string &subor) {
    Tabulka t = z_obrazu(obsah(subor));
    return {t.meno.begin(), t.meno.begin() + 10};
}

// Lists bare file names in whatever order the directory gives them. The callers expect one name or
// none, so the order doesn't matter to them, and a temporary file left behind by a save makes the
// comparison fail.
std::vector<std::string> subory(const std::string &dir) {
    std::vector<std::string> v;
    for (auto &e : fs::directory_iterator(dir)) v.push_back(e.path().filename());
    return v;
}

// The seed is fixed because the tests type a recorded input: another seed would give another game,
// and the recorded keys would no longer fit it. The working folder is what ties the process to the
// table under test.
Spustenie hra(const std::string &dir) {
    Spustenie s;
    s.argv = {PROGRAM, "--seed", std::to_string(SEED)};
    s.adresar = dir;
    return s;
}

// The image of the table that z_obrazu gives for empty input. The tests use it as a starting file
// and also as the baseline for a folder with no table yet, and expect the same result from both.
const std::string PREDVOLENA = obraz(z_obrazu({}));
// Compared with the complete error output of a game, not searched for in it, so a second notice or
// another message beside it fails the test.
const std::string CAKA =
    "vandrola: " VANDROLA_TABULKA ": waiting for another game to save the table\n";

// One field of /proc/PID/status, after its name and tab.
std::string stav_procesu(pid_t pid, const std::string &pole) {
    // The file is read afresh at each call, so the value is that of this moment. If the process is
    // gone or the field is missing, the result is empty, which v_maske can't parse: std::stoull
    // throws on it.
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string riadok;
    while (std::getline(f, riadok))
        if (riadok.starts_with(pole + ":\t")) return riadok.substr(pole.size() + 2);
    return {};
}

// The kernel prints signal masks in hex with signal n at bit n - 1. SIGTERM is 15, so it is bit
// 14, and a mask of 4000 gives true for it and false for SIGINT, which is bit 1.
bool v_maske(const std::string &hex, int signal) {
    return (std::stoull(hex, nullptr, 16) >> (signal - 1)) & 1;
}

// Polls 3000 times at 10 ms, about 30 s. That is half of the 60 s for which the preloaded fsync
// holds on, so a marker found here still leaves time to look at the waiting game.
bool cakaj_na_subor(const std::string &p) {
    for (int i = 0; i < 3000; ++i) {
        if (access(p.c_str(), F_OK) == 0) return true;
        usleep(10000);
    }
    return false;
}

} // namespace

// Games that each read the table, add a line and write it back would lose entries if two of them
// overlapped. Ten results must push out the ten default names exactly, so one lost entry shows up
// as a missing name.
TEST(Zdielanie, TenGamesFinishingAtOnceKeepAllTen) {
    const Zaznamenana z = zaznamenaj(PREDVOLENA);
    // The last round on a slow disk: ten flushes of 0.7 s, longer in all
    // than any fixed wait would have been.
    for (int kolo = 0; kolo < 5; ++kolo) {
        Adresar dir;
        if (kolo % 2) zapis_subor(dir.subor(), PREDVOLENA); // else the first save creates it
        std::vector<std::unique_ptr<Proces>> hry;
        std::set<std::string> ocakavane;
        // The processes are started in one loop and given their input in the next, so that they
        // run side by side instead of one after another.
        for (int i = 0; i < 10; ++i) {
            Spustenie s = hra(dir.cesta);
            if (kolo == 4) {
                s.preload = {ZASTAV};
                s.prostredie = {"VANDROLA_FSYNC_MS=700"};
            }
            hry.push_back(std::make_unique<Proces>(s));
        }
        for (int i = 0; i < 10; ++i) {
            std::string meno = "Hrac" + std::to_string(i);
            ocakavane.insert(meno);
            hry[i]->pis(s_menom(z.vstup, meno));
        }
        int cakali = 0;
        for (auto &p : hry) {
            Skoncenie k = p->dokonci(60);
            EXPECT_TRUE(k.skoncil);
            EXPECT_EQ(k.status, 0);
            // Whether a game has to wait long enough to say so depends on timing, so both the
            // notice and silence are accepted here. Anything else on the error output is a
            // failure.
            if (k.chyby == CAKA) {
                ++cakali;
            } else {
                EXPECT_EQ(k.chyby, "");
            }
        }
        // With 0.7 s added to each flush the ten saves take about 7 s in a row, so in this round
        // at least one game must have reported its wait.
        if (kolo == 4) {
            EXPECT_GE(cakali, 1); // told once, by those that waited long
        }
        EXPECT_EQ(mena(dir.subor()), ocakavane) << "round " << kolo;
        // The table is 150 bytes however many games have saved. A longer file would mean something
        // was appended, a shorter one that a write was cut.
        EXPECT_EQ(obsah(dir.subor()).size(), 150u);
        EXPECT_EQ(subory(dir.cesta), std::vector<std::string>{"desat.txt"});
    }
}

// The first game stops at the name prompt while a second plays from start to exit, so what the
// first read at its start is older than the file by the time it saves. Writing that old copy back
// would lose "Rychly".
TEST(Zdielanie, ASlowTypistKeepsTheEntryOfAGameThatFinishedMeanwhile) {
    const Zaznamenana z = zaznamenaj(PREDVOLENA);
    // The recorded input is cut just before the name, so the first game receives everything up to
    // the prompt and then has nothing to read.
    const size_t meno = z.vstup.rfind("Automat\n");
    for (int kolo = 0; kolo < 3; ++kolo) {
        Adresar dir;
        zapis_subor(dir.subor(), PREDVOLENA);
        Proces a(hra(dir.cesta));
        a.pis(z.vstup.substr(0, meno));
        // The second game may start only once the prompt is seen. Without this wait the first
        // might still be loading the table, and would then read the newer one by chance.
        ASSERT_TRUE(a.cakaj("ctené meno: "));
        Skoncenie b = spusti(hra(dir.cesta), s_menom(z.vstup, "Rychly"));
        EXPECT_EQ(b.status, 0);
        a.pis("Pomaly\n\n");
        Skoncenie k = a.dokonci();
        EXPECT_EQ(k.status, 0);
        std::set<std::string> m = mena(dir.subor());
        EXPECT_TRUE(m.count("Rychly") && m.count("Pomaly")) << "round " << kolo;
        // The slow one is shown the table as it is now, with both.
        EXPECT_NE(k.von.find("Rychly"), std::string::npos);
    }
}

// Each pass kills the game one intercepted call later than the last: before the first call, then
// before the second, and so on, until a pass lives to the end. Calls to flock, pread, pwrite,
// ftruncate, fsync and linkat are counted; fdatasync isn't.
TEST(Zdielanie, AGameKilledAtAnyStepOfTheSaveLeavesTheOldOrTheNewTable) {
    const std::string stara = stara_tabulka();
    const Zaznamenana z = zaznamenaj(stara);
    // With a file-size limit below the table, too: the player's own limit
    // must not cut the write short before the kill.
    for (rlim_t limit : {RLIM_INFINITY, rlim_t{100}}) {
        int zabitych = 0;
        for (int krok = 1; krok < 50; ++krok) {
            SCOPED_TRACE("killed at step " + std::to_string(krok) + ", limit " +
                         std::to_string(limit));
            Adresar dir;
            zapis_subor(dir.subor(), stara);
            Spustenie s = hra(dir.cesta);
            s.preload = {ZASTAV};
            s.prostredie = {"VANDROLA_ZABI=" + std::to_string(krok)};
            // Only the soft limit is lowered. The hard one stays unlimited, so the game is allowed
            // to raise its own limit again; 100 bytes would otherwise stop a 150-byte table part
            // of the way.
            s.dieta = [limit] {
                rlimit r{limit, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &r);
            };
            Skoncenie k = spusti(s, z.vstup);
            std::string po = obsah(dir.subor());
            // The file must be whole in one of its two states. A mix of old and new bytes, or a
            // truncated file, equals neither.
            EXPECT_TRUE(po == stara || po == z.tabulka);
            EXPECT_EQ(subory(dir.cesta), std::vector<std::string>{"desat.txt"});
            // A game that wasn't killed made fewer counted calls than this step number, so no
            // later step could hit it either. That run must have saved normally, and it ends the
            // sweep.
            if (k.signal != SIGKILL) {
                EXPECT_EQ(k.status, 0) << k.chyby;
                EXPECT_EQ(po, z.tabulka);
                break;
            }
            ++zabitych;
        }
        // Guards against a sweep that tests nothing: if the preloaded calls were not in effect,
        // the first pass would survive and the loop would end with no kill at all.
        EXPECT_GE(zabitych, 6); // reads, locks, the write and the flush were all hit
    }
}

// One game is held inside fsync by the marker file while the test looks at its signals and starts
// two more processes against the same table. Removing the marker lets all three go on.
TEST(Zdielanie, HoldingTheLockTheGameHoldsBackSignalsAndTheNextGameWaitsAsLongAsItTakes) {
    const std::string stara = stara_tabulka();
    const Zaznamenana z = zaznamenaj(stara);
    // The marker gets a folder of its own, so the game's folder holds nothing that belongs to the
    // test.
    Adresar dir, seam;
    zapis_subor(dir.subor(), stara);
    const std::string drz = seam.cesta + "/drz";
    Spustenie s = hra(dir.cesta);
    s.preload = {ZASTAV};
    s.prostredie = {"VANDROLA_DRZ=" + drz};
    Proces a(s);
    a.pis(s_menom(z.vstup, "Hrac1"));
    ASSERT_TRUE(cakaj_na_subor(drz)); // inside its save, the lock held
    for (int sig : {SIGTSTP, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        EXPECT_TRUE(v_maske(stav_procesu(a.pid, "SigBlk"), sig)) << strsignal(sig);
    // A blocked signal stays pending instead of acting. One sent with kill to the process is
    // listed in ShdPnd and one for a single thread in SigPnd; either will do. State "T" would mean
    // the game had been stopped with the lock in its hands, and every other player would be stuck.
    kill(a.pid, SIGTSTP);
    EXPECT_TRUE(v_maske(stav_procesu(a.pid, "ShdPnd"), SIGTSTP) ||
                v_maske(stav_procesu(a.pid, "SigPnd"), SIGTSTP));
    EXPECT_FALSE(stav_procesu(a.pid, "State").starts_with("T"));

    // The next game waits, says so once, and keeps waiting past any
    // fixed limit.
    const auto od = std::chrono::steady_clock::now();
    Proces b(hra(dir.cesta));
    b.pis(s_menom(z.vstup, "Hrac2"));
    ASSERT_TRUE(b.cakaj(CAKA, 30, true));
    // The 6 s count from before the second game started, not from its notice, so a slow start
    // doesn't lengthen the test.
    std::this_thread::sleep_until(od + std::chrono::milliseconds(6000));
    // The result is ignored on purpose. This short wait gives a prompt that came too early the
    // chance to be seen before the output is searched for it.
    b.cakaj("ctené meno: ", 0.1);
    EXPECT_EQ(b.vystup.find("ctené meno: "), std::string::npos); // its load waits
    EXPECT_EQ(mena(dir.subor()).count("Hrac2"), 0u);

    // The table alone waits too: it never shows a table in the middle of a save.
    Spustenie skore = hra(dir.cesta);
    // Replaces the whole command line, so this process plays no game and takes no input; it just
    // prints the table.
    skore.argv = {PROGRAM, "--scores"};
    Proces c(skore);
    ASSERT_TRUE(c.cakaj(CAKA, 30, true));
    EXPECT_EQ(c.vystup, "");

    // The held fsync checks for the marker every 10 ms, so it returns soon after this. It would
    // also give up by itself after about 60 s, so the checks above have to fit into that time.
    unlink(drz.c_str());
    ASSERT_TRUE(b.cakaj("NAJLEPŠĺCH", 30));
    Skoncenie kc = c.dokonci(30);
    EXPECT_EQ(kc.status, 0);
    // The name typed in the held game is in the printed table, so the reader waited for the
    // finished save and didn't fall back on the old contents.
    EXPECT_NE(kc.von.find("Hrac1"), std::string::npos);
    kill(a.pid, SIGCONT); // stopped, if at all, only once the lock was let go
    Skoncenie ka = a.dokonci(30), kb = b.dokonci(30);
    EXPECT_EQ(ka.status, 0) << ka.chyby;
    EXPECT_EQ(kb.status, 0);
    // Equality again: the second game waited for more than 5 s and still said so just once.
    EXPECT_EQ(kb.chyby, CAKA);
    std::set<std::string> m = mena(dir.subor());
    EXPECT_TRUE(m.count("Hrac1") && m.count("Hrac2"));
}

// Limits in bytes for one run. The soft limit is the one in force when the game starts, and the
// hard one is how far an ordinary process may raise it, so it is the hard limit that decides
// whether the save can succeed.
struct Limit {
    rlim_t mekky, tvrdy;
    bool novy;    // no table yet
    bool ulozena; // the result is saved
};

TEST(Zdielanie, AFileSizeLimitNeverCutsTheWriteShort) {
    const std::string stara = stara_tabulka();
    const Zaznamenana z = zaznamenaj(stara);
    const Zaznamenana nova = zaznamenaj(PREDVOLENA);
    // The table is 150 bytes, so hard limits of 149 and 150 sit on either side of the boundary.
    // The soft limits are all too small for it, which means that every successful case depends on
    // the game raising its own.
    const Limit limity[] = {
        {.mekky = 0, .tvrdy = 0, .novy = false, .ulozena = false},
        {.mekky = 0, .tvrdy = 149, .novy = false, .ulozena = false},
        {.mekky = 0, .tvrdy = 149, .novy = true, .ulozena = false},
        {.mekky = 0, .tvrdy = 150, .novy = false, .ulozena = true},
        {.mekky = 100, .tvrdy = RLIM_INFINITY, .novy = false, .ulozena = true},
        {.mekky = 0, .tvrdy = RLIM_INFINITY, .novy = true, .ulozena = true},
    };
    for (const Limit &l : limity) {
        SCOPED_TRACE(std::to_string(l.mekky) + "/" + std::to_string(l.tvrdy) +
                     (l.novy ? " new" : ""));
        Adresar dir, seam;
        if (!l.novy) zapis_subor(dir.subor(), stara);
        Spustenie s = hra(dir.cesta);
        s.preload = {ZASTAV};
        s.prostredie = {"VANDROLA_PWRITE=" + seam.cesta + "/zapisy"};
        s.dieta = [l] {
            rlimit r{l.mekky, l.tvrdy};
            setrlimit(RLIMIT_FSIZE, &r);
        };
        Skoncenie k = spusti(s, (l.novy ? nova : z).vstup + "\n");
        // Writing past the limit raises SIGXFSZ, which kills a process by default. No signal here
        // means that the game didn't run into the limit that way.
        EXPECT_EQ(k.signal, 0);
        const std::string zapisy = obsah(seam.cesta + "/zapisy");
        if (l.ulozena) {
            EXPECT_EQ(k.status, 0) << k.chyby;
            EXPECT_EQ(obsah(dir.subor()), (l.novy ? nova : z).tabulka);
            EXPECT_EQ(zapisy, "150\n"); // the table in one write
        } else {
            EXPECT_EQ(k.status, 1);
            EXPECT_EQ(k.chyby, "vandrola: " VANDROLA_TABULKA ": File too large\n");
            EXPECT_NE(k.von.find(NEDA_SA), std::string::npos);
            EXPECT_EQ(obsah(dir.subor()), l.novy ? "<none>" : stara);
            EXPECT_EQ(zapisy, "<none>"); // not a byte tried
        }
    }
}

// ---- other users: root drops to nobody ----

namespace {

// Runs the game as an ordinary user while the test itself stays root and can set owners as it
// likes. Without root the tests are skipped rather than failed, since neither chown nor the change
// of user would work.
struct Cudzi : ::testing::Test {
    Adresar bin;
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to play as the user nobody";
        // Copies that nobody may run, wherever the build lives.
        chmod(bin.cesta.c_str(), 0755);
        fs::copy_file(PROGRAM, bin.cesta + "/vandrola");
    }
    // setpriv changes the user and group, drops the supplementary groups and then runs the copied
    // program, so none of root's rights reach the game. The tests write 65534 for this player, so
    // nobody and nogroup must both have that number.
    Skoncenie ako_nobody(const std::string &dir, const std::string &vstup,
                         std::vector<std::string> volby = {"--seed", std::to_string(SEED)}) {
        Spustenie s;
        s.argv = {"setpriv", "--reuid=nobody",       "--regid=nogroup", "--clear-groups",
                  "--",      bin.cesta + "/vandrola"};
        s.argv.insert(s.argv.end(), volby.begin(), volby.end());
        s.adresar = dir;
        return spusti(s, vstup);
    }
};

// Uses lstat, so for a link it describes the link and not its target. If the path doesn't exist
// the result stays zero, which reads as owned by root with no permissions; check the mode as well
// as the owner.
struct stat stav(const std::string &p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st;
}

} // namespace

TEST_F(Cudzi, AWritableTableInAFolderThePlayerCannotWriteIsUpdatedAndKeepsItsOwner) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir;
    // Root owns the folder, so the player can enter it but can't create or rename anything there.
    // A save by way of a temporary file and a rename is impossible, and the table has to be
    // written in place.
    chmod(dir.cesta.c_str(), 0755);
    zapis_subor(dir.subor(), stara_tabulka());
    chmod(dir.subor().c_str(), 0666);
    Skoncenie k = ako_nobody(dir.cesta, z.vstup);
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(obsah(dir.subor()), z.tabulka);
    struct stat st = stav(dir.subor());
    // Root still owning the file shows that it wasn't replaced by a new one, which would belong to
    // nobody.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(subory(dir.cesta), std::vector<std::string>{"desat.txt"});
}

TEST_F(Cudzi, ALinkPlantedByAnotherUserIsLeftAloneAndTheirOwnIsFollowed) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir, obet;
    chmod(dir.cesta.c_str(), 0777);
    chmod(obet.cesta.c_str(), 0755);
    const std::string tajne = obet.cesta + "/tajne";
    Tabulka t = z_obrazu({});
    t.meno[0] = "Tajne";
    const std::string obsah_tajneho = obraz(t);
    zapis_subor(tajne, obsah_tajneho);
    // The target belongs to the player, who may read and write it. Permissions alone would let the
    // game through, so the owner of the link is the sole ground for refusing it.
    ASSERT_EQ(chown(tajne.c_str(), 65534, 65534), 0);
    chmod(tajne.c_str(), 0600);
    ASSERT_EQ(symlink(tajne.c_str(), dir.subor().c_str()), 0); // planted by root

    Skoncenie k = ako_nobody(dir.cesta, z.vstup);
    EXPECT_EQ(k.status, 1);
    EXPECT_TRUE(k.von.ends_with(FF + NENAJDENY)) << k.von.substr(k.von.size() - 200);
    EXPECT_EQ(k.von.find("Tajne"), std::string::npos);
    EXPECT_EQ(k.chyby,
              "vandrola: " VANDROLA_TABULKA ": a symbolic link of another user, not followed\n");
    EXPECT_EQ(obsah(tajne), obsah_tajneho);
    // The link itself must still be there too: a game that put a fresh table in its place would
    // also leave the target untouched.
    EXPECT_TRUE(S_ISLNK(stav(dir.subor()).st_mode));

    // The player's own link leads to the table they keep elsewhere.
    ASSERT_EQ(lchown(dir.subor().c_str(), 65534, 65534), 0);
    k = ako_nobody(dir.cesta, s_menom(z.vstup, "Tajne"));
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(mena(tajne).count("Automat"), 0u);
    // The target already had "Tajne" as its first name, so finding that name proves nothing. The
    // first entry carrying the recorded game's dni shows that the new result was saved through the
    // link.
    EXPECT_EQ(z_obrazu(obsah(tajne)).dni[0], z.dni);
    EXPECT_TRUE(S_ISLNK(stav(dir.subor()).st_mode));
    EXPECT_EQ(stav(tajne).st_uid, 65534u);
    EXPECT_EQ(stav(tajne).st_mode & 07777, 0600u);
}

namespace {

const uid_t INY = 12345; // another user, with no name

// A target that starts with "@" is taken from the test's root; without it the text goes into the
// link unchanged. From zdiel/a, "../obet/subor" leads to the same file as "@/obet/subor".
struct Odkaz {
    std::string kde, kam; // the link, relative to the test's root, and its target
    uid_t vlastnik;
    gid_t skupina;
};

struct Retaz {
    const char *co;
    std::vector<Odkaz> odkazy; // the player's desat.txt first
    bool ulozena;              // followed to the player's own table, and saved there
};

} // namespace

TEST_F(Cudzi, AMissingTableInAFolderThePlayerCannotWriteIsToldBeforeTheName) {
    const Zaznamenana z = zaznamenaj(PREDVOLENA);
    Adresar dir;
    chmod(dir.cesta.c_str(), 0755);
    Skoncenie k = ako_nobody(dir.cesta, z.vstup);
    EXPECT_EQ(k.status, 1);
    EXPECT_TRUE(k.von.ends_with(FF + NENAJDENY));
    // The player learns that the result can't be kept before being asked for a name, not after
    // typing it.
    EXPECT_EQ(k.von.find("ctené meno"), std::string::npos);
    EXPECT_EQ(k.chyby, "vandrola: " VANDROLA_TABULKA ": Permission denied\n");
    EXPECT_TRUE(subory(dir.cesta).empty());
}

// Each case builds a fresh tree and a chain of two links to the same table, which the player could
// open directly. The cases differ in who owns the second link and in what kind of folder it
// stands, and that alone decides between a save and a refusal.
TEST_F(Cudzi, LinksAreFollowedOneCheckedStepAtATime) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    // Used both as user and as group number, which is what lets one case give a link the player's
    // group but another owner.
    const uid_t JA = 65534;
    // hrac/: where the player plays; zdiel/: a folder anyone may write;
    // koren/: a folder only root may write; obet/subor: the player's own
    // table (or the file another user wants the player's game to destroy).
    const Retaz retaze[] = {
        {.co = "own links to the player's own table",
         .odkazy = {{"hrac/desat.txt", "@/zdiel/a", JA, JA}, {"zdiel/a", "../obet/subor", JA, JA}},
         .ulozena = true},
        {.co = "root's link in a folder only root may write",
         .odkazy = {{"hrac/desat.txt", "@/koren/a", JA, JA}, {"koren/a", "@/obet/subor", 0, 0}},
         .ulozena = true},
        {.co = "another user's link further down the chain",
         .odkazy = {{"hrac/desat.txt", "@/zdiel/a", JA, JA}, {"zdiel/a", "@/obet/subor", INY, INY}},
         .ulozena = false},
        {.co = "the link of another user in the player's group",
         .odkazy = {{"hrac/desat.txt", "@/zdiel/a", JA, JA}, {"zdiel/a", "@/obet/subor", INY, JA}},
         .ulozena = false},
        {.co = "root's link in a folder anyone may write",
         .odkazy = {{"hrac/desat.txt", "@/zdiel/a", JA, JA}, {"zdiel/a", "@/obet/subor", 0, 0}},
         .ulozena = false},
        {.co = "another user's link to a folder on the way",
         .odkazy = {{"hrac/desat.txt", "@/zdiel/d/subor", JA, JA}, {"zdiel/d", "@/obet", INY, INY}},
         .ulozena = false},
    };
    for (const Retaz &r : retaze) {
        SCOPED_TRACE(r.co);
        Adresar koren;
        chmod(koren.cesta.c_str(), 0755);
        for (const char *d : {"hrac", "zdiel", "koren", "obet"})
            fs::create_directory(koren.cesta + "/" + d);
        // The modes are set separately because those given at creation are narrowed by the umask.
        // Neither open folder has the sticky bit, so the kernel's own protection of links in
        // sticky folders doesn't step in, and the refusals come from the game.
        chmod((koren.cesta + "/hrac").c_str(), 0777);
        chmod((koren.cesta + "/zdiel").c_str(), 0777);
        chmod((koren.cesta + "/koren").c_str(), 0755);
        const std::string obet = koren.cesta + "/obet/subor";
        zapis_subor(obet, stara_tabulka());
        ASSERT_EQ(chown(obet.c_str(), JA, JA), 0);
        chmod(obet.c_str(), 0600);
        ASSERT_EQ(chown((koren.cesta + "/obet").c_str(), JA, JA), 0);
        chmod((koren.cesta + "/obet").c_str(), 0700);
        for (const Odkaz &o : r.odkazy) {
            std::string kam = o.kam;
            if (kam.starts_with("@")) kam = koren.cesta + kam.substr(1);
            const std::string kde = koren.cesta + "/" + o.kde;
            ASSERT_EQ(symlink(kam.c_str(), kde.c_str()), 0);
            // lchown changes the link itself. chown would follow it, giving the player's table to
            // the link's owner and leaving the link with root.
            ASSERT_EQ(lchown(kde.c_str(), o.vlastnik, o.skupina), 0);
        }
        Skoncenie k = ako_nobody(koren.cesta + "/hrac", z.vstup);
        if (r.ulozena) {
            EXPECT_EQ(k.status, 0) << k.chyby;
            EXPECT_EQ(obsah(obet), z.tabulka);
        } else {
            EXPECT_EQ(k.status, 1);
            EXPECT_EQ(k.chyby, "vandrola: " VANDROLA_TABULKA ": " +
                                   std::string("a symbolic link of another user, not followed\n"));
            EXPECT_TRUE(k.von.ends_with(FF + NENAJDENY));
            // The status and message could be right while the damage was already done, so the
            // table at the end of the chain is compared as well.
            EXPECT_EQ(obsah(obet), stara_tabulka());
        }
    }
}

TEST_F(Cudzi, SwappingLinksWhileTheGameOpensNeverLeadsItToAnotherFile) {
    // The player's desat.txt leads to their own link `a` in a folder anyone
    // may write; there another user keeps swapping `a` with their own link
    // `b`, which leads to a file of the player's that they want destroyed.
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar hrac, zdiel, obet;
    chmod(hrac.cesta.c_str(), 0777);
    chmod(zdiel.cesta.c_str(), 0777);
    ASSERT_EQ(chown(obet.cesta.c_str(), 65534, 65534), 0);
    // Both files belong to the player, so the kernel would let the game write either one. Which of
    // them it reaches depends on the link it follows.
    const std::string vlastna = obet.cesta + "/vlastna", cudzia = obet.cesta + "/cielena";
    Tabulka t = z_obrazu({});
    t.meno[0] = "Cielena";
    const std::string cielena = obraz(t);
    zapis_subor(cudzia, cielena);
    ASSERT_EQ(chown(cudzia.c_str(), 65534, 65534), 0);
    const std::string a = zdiel.cesta + "/a", b = zdiel.cesta + "/b";
    ASSERT_EQ(symlink(vlastna.c_str(), a.c_str()), 0);
    ASSERT_EQ(lchown(a.c_str(), 65534, 65534), 0);
    ASSERT_EQ(symlink(cudzia.c_str(), b.c_str()), 0);
    ASSERT_EQ(lchown(b.c_str(), INY, INY), 0);
    ASSERT_EQ(symlink(a.c_str(), hrac.subor().c_str()), 0);
    ASSERT_EQ(lchown(hrac.subor().c_str(), 65534, 65534), 0);

    std::atomic<bool> dost{false};
    std::thread utocnik([&] {
        // The exchange is atomic, so both names exist at every moment and the game can't fail
        // because one is missing. Each link keeps its owner and target as it moves: `a` is now the
        // player's link to vlastna, now the other user's link to cielena. A check of one followed
        // by an open of the other would be caught here.
        for (long i = 0; !dost && i < 100000000; ++i)
            renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int ulozene = 0, odmietnute = 0;
    for (int hra = 0; hra < 200; ++hra) {
        // The old table is put back before each game so that a save made by an earlier one can't
        // pass for this one's. The owner is set again because a file created by the test belongs
        // to root.
        zapis_subor(vlastna, stara_tabulka());
        ASSERT_EQ(chown(vlastna.c_str(), 65534, 65534), 0);
        Skoncenie k = ako_nobody(hrac.cesta, z.vstup);
        // Either outcome is right, depending on which link stood at `a` when the game looked. A
        // refusal must give the link's owner as its reason, though, and no other error.
        if (k.status == 0) {
            ++ulozene;
        } else {
            ++odmietnute;
            EXPECT_EQ(k.chyby, "vandrola: " VANDROLA_TABULKA
                               ": a symbolic link of another user, not followed\n");
        }
        ASSERT_EQ(obsah(cudzia), cielena) << "game " << hra;
        const std::string v = obsah(vlastna);
        EXPECT_TRUE(v == stara_tabulka() || v == z.tabulka);
    }
    // The flag must be set before the join, or the join would wait for the thread to use up its
    // remaining swaps.
    dost = true;
    utocnik.join();
    EXPECT_GT(ulozene + odmietnute, 0);
}

TEST_F(Cudzi, ARecordingAndACastGoOnlyIntoThePlayersOwnFiles) {
    // In a folder everyone may write (without the sticky bit, under which
    // the kernel itself refuses some of these), another user has put at the
    // name a link
    // to a file of the player's, a FIFO, or a file of their own anyone may
    // write: each is refused before the game, and nothing is written or
    // waited on. The player's own link is followed.
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    // stav is the exit status expected, and chyba the text after the file's name in the message.
    const struct {
        const char *co;
        int stav;
        std::string chyba;
    } pripady[] = {
        {"another user's link", 1, "a symbolic link of another user, not followed"},
        {"a FIFO", 1, "not a regular file"},
        {"another user's file", 1, "a file of another user, not written"},
        {"the player's own link", 0, ""},
    };
    for (const bool cast : {false, true}) {
        for (const auto &p : pripady) {
            SCOPED_TRACE(std::string(p.co) + (cast ? ", --cast" : ", --record"));
            Adresar zdiel, hrac;
            chmod(zdiel.cesta.c_str(), 0777);
            ASSERT_EQ(chown(hrac.cesta.c_str(), 65534, 65534), 0);
            const std::string meno = zdiel.cesta + "/z", vlastny = hrac.cesta + "/vlastny";
            zapis_subor(vlastny, "the player's");
            ASSERT_EQ(chown(vlastny.c_str(), 65534, 65534), 0);
            const std::string co = p.co;
            // Both link cases lead to the same file of the player's and differ in the link's owner
            // alone, so one must be refused and the other followed.
            if (co == "another user's link" || co == "the player's own link") {
                ASSERT_EQ(symlink(vlastny.c_str(), meno.c_str()), 0);
                const uid_t kto = co == "another user's link" ? INY : 65534;
                ASSERT_EQ(lchown(meno.c_str(), kto, kto), 0);
            } else if (co == "a FIFO") {
                ASSERT_EQ(mkfifo(meno.c_str(), 0666), 0);
                ASSERT_EQ(chown(meno.c_str(), INY, INY), 0);
                // mkfifo's mode is cut by the umask; with 0666 set here the player may open the
                // FIFO, and a refusal can't come from its permissions.
                chmod(meno.c_str(), 0666);
            } else {
                zapis_subor(meno, "theirs");
                ASSERT_EQ(chown(meno.c_str(), INY, INY), 0);
                chmod(meno.c_str(), 0666);
            }
            zapis_subor(hrac.cesta + "/desat.txt", stara_tabulka());
            ASSERT_EQ(chown((hrac.cesta + "/desat.txt").c_str(), 65534, 65534), 0);
            // The recording is copied into the player's folder because the cast run names it
            // relative to where it plays. That run replays it and needs no typed input, while the
            // other plays a live game and records it.
            zapis_subor(hrac.cesta + "/r.vandrola", obsah(NAHRAVKY "/cela-hra-v1.vandrola"));
            Skoncenie k =
                cast ? ako_nobody(hrac.cesta, "",
                                  {"--replay", "r.vandrola", "--speed", "0", "--cast", meno})
                     : ako_nobody(hrac.cesta, z.vstup,
                                  {"--seed", std::to_string(SEED), "--record", meno});
            // Opening a FIFO for writing normally blocks until someone reads from it. A game that
            // did so would hang and be noticed here.
            ASSERT_TRUE(k.skoncil);
            EXPECT_EQ(k.status, p.stav) << k.chyby;
            if (p.stav != 0) {
                EXPECT_EQ(k.chyby, "vandrola: " + meno + ": " + p.chyba + "\n");
                EXPECT_EQ(k.von, ""); // before the game
                EXPECT_EQ(obsah(vlastny), "the player's");
                if (co == "another user's file") {
                    EXPECT_EQ(obsah(meno), "theirs");
                }
            } else {
                // The file began with "the player's", so a header at its very start shows that the
                // old contents were replaced and not added to.
                EXPECT_TRUE(
                    obsah(vlastny).starts_with(cast ? "{\"version\": 2" : "vandrola-nahravka 1"));
            }
        }
    }
}
