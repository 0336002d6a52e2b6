// SPDX-License-Identifier: MIT
// A copy installed setgid games for a system-wide table, run by other
// users: the group is gone before they type, the current directory is never
// used, and --file gives nobody rights they did not have.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/spolocne/hrac.h"
#include "tests/spolocne/proces.h"
#include "topten/zaznam.h"

namespace fs = std::filesystem;

namespace {

// Numbers, because chown and the stat checks need them; the player is named to setpriv as nobody
// and nogroup, and the tests count on both names resolving to 65534.
const gid_t GAMES = 60;
const uid_t NOBODY = 65534;

// The system folder comes from a path fixed at build time, so all these tests share it and must
// not run at the same time; bin and hrac belong to one test each.
struct Setgid : ::testing::Test {
    Adresar bin, hrac;
    const std::string tabulka = SG_TABULKA;
    const std::string system = fs::path(SG_TABULKA).parent_path();
    std::string program;

    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root, to install a setgid copy and play as nobody";
        // Clears what an interrupted run left behind: create_directory accepts an existing folder,
        // and a stray file would upset the count of one entry checked after a save.
        fs::remove_all(system);
        fs::create_directory(system);
        chmod(system.c_str(), 0755);
        // The same image is given to zaznamenaj in the tests, so the real program and the recorded
        // game start from identical bytes and can be compared byte for byte.
        zapis_subor(tabulka, obraz(z_obrazu({})));
        ASSERT_EQ(chown(tabulka.c_str(), 0, GAMES), 0);
        chmod(tabulka.c_str(), 0660); // as the package makes it: the group's alone
        chmod(bin.cesta.c_str(), 0755);
        program = bin.cesta + "/vandrola";
        nainstaluj(SG_BIN, program);
        // The player's folder must be writable by nobody, who creates desat.txt there; bin only
        // has to be searchable, so that the program can be reached.
        chmod(hrac.cesta.c_str(), 0777);
    }
    void TearDown() override { fs::remove_all(system); }

    // A failed ASSERT leaves only this function, not its caller. copy_file throws if the target
    // already exists.
    static void nainstaluj(const std::string &z, const std::string &kam) {
        fs::copy_file(z, kam);
        ASSERT_EQ(chown(kam.c_str(), 0, GAMES), 0);
        // Has to follow the chown, which clears the setgid bit of an executable on Linux.
        ASSERT_EQ(chmod(kam.c_str(), 02755), 0);
    }

    // Runs the installed copy through setpriv, which drops root and every supplementary group
    // first. The later exec of the setgid file then adds games as the effective group, while the
    // real one stays nogroup. The program is argv[5], and volby follow it.
    Spustenie ako_nobody(std::vector<std::string> volby) {
        Spustenie s;
        s.argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", program};
        s.argv.insert(s.argv.end(), volby.begin(), volby.end());
        s.adresar = hrac.cesta;
        return s;
    }
};

// The Gid: and Groups: lines of a running process.
std::string skupiny(pid_t pid) {
    // If the process has already ended, nothing opens and the result is empty, so a comparison
    // with the expected lines fails.
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string riadok, von;
    while (std::getline(f, riadok))
        if (riadok.starts_with("Gid:") || riadok.starts_with("Groups:")) von += riadok + "\n";
    return von;
}

struct stat stav(const std::string &p) {
    // Zeroed first, so a path that can't be examined gives owner 0, the same as root; the group
    // and mode checks tell the two apart.
    struct stat st {};
    stat(p.c_str(), &st);
    return st;
}

} // namespace

TEST_F(Setgid, TheGroupIsGoneBeforeThePlayerTypesAndTheSystemTableIsUpdated) {
    const Zaznamenana z = zaznamenaj(obraz(z_obrazu({})));
    const std::string vlastna = obraz(z_obrazu({}));
    zapis_subor(hrac.subor(), vlastna); // the player's own table in the current directory
    Proces p(ako_nobody({"--seed", std::to_string(SEED)}));
    ASSERT_TRUE(p.cakaj("'Ctrl-Pause'"));
    // The four numbers are the real, effective, saved and filesystem group. The saved one matters
    // too: were it still 60, the process could take the group back.
    EXPECT_EQ(skupiny(p.pid), "Gid:\t65534\t65534\t65534\t65534\nGroups:\t \n"); // no games
    EXPECT_EQ(siet_v_pamati(p.pid), std::vector<std::string>{}); // offline: no network code
    p.pis(z.vstup);
    Skoncenie k = p.dokonci();
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(k.von, z.von);
    // By now nobody has no right to open a file of mode 0660 owned by root and games, so the save
    // can only go through a descriptor opened while the group was still held.
    EXPECT_EQ(obsah(tabulka), z.tabulka);
    EXPECT_EQ(stav(tabulka).st_uid, 0u);
    EXPECT_EQ(stav(tabulka).st_gid, GAMES);
    EXPECT_EQ(stav(tabulka).st_mode & 07777, 0660u);
    EXPECT_EQ(obsah(hrac.subor()), vlastna);
    // One entry in each folder: the table itself, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(hrac.cesta), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(system), fs::directory_iterator()), 1);
}

TEST_F(Setgid, AFileOnTheCommandLineIsTouchedOnlyWithThePlayersRights) {
    const Zaznamenana z = zaznamenaj(obraz(z_obrazu({})));
    const std::string pred = obsah(tabulka);
    Skoncenie k =
        spusti(ako_nobody({"--file", tabulka, "--seed", std::to_string(SEED)}), z.vstup + "\n");
    EXPECT_EQ(k.status, 1);
    EXPECT_EQ(k.chyby, "vandrola: " + tabulka + ": Permission denied\n");
    EXPECT_EQ(obsah(tabulka), pred);
    // A table of one's own works as ever.
    k = spusti(ako_nobody({"--file", "desat.txt", "--seed", std::to_string(SEED)}), z.vstup);
    EXPECT_EQ(k.status, 0) << k.chyby;
    // The file did not exist before this run, so its owner and group show the rights it was
    // created with; a group still held would show as 60.
    EXPECT_EQ(stav(hrac.subor()).st_uid, NOBODY);
    EXPECT_EQ(stav(hrac.subor()).st_gid, 65534u);
}

TEST_F(Setgid, AMissingSystemTableStopsTheGameBeforeTheIntro) {
    fs::remove(tabulka);
    Skoncenie k = spusti(ako_nobody({}), "\n");
    EXPECT_EQ(k.status, 1);
    // Nothing at all was printed, so the table is opened before the first screen.
    EXPECT_EQ(k.von, "");
    EXPECT_EQ(k.chyby, "vandrola: " + tabulka + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(tabulka));
    // Nor does the game fall back to a table in the current directory.
    EXPECT_FALSE(fs::exists(hrac.subor()));
}

TEST_F(Setgid, OtherUsersCanNeitherReadNorLockTheTableButTheGameShowsIt) {
    // Open, they could hold a lock on it and stop every save.
    Spustenie s = ako_nobody({});
    // Replaces the whole command but keeps the player's folder. A shared lock needs only read
    // access, and -n makes flock fail at once where it would otherwise wait.
    s.argv = {"setpriv",
              "--reuid=nobody",
              "--regid=nogroup",
              "--clear-groups",
              "--",
              "flock",
              "-n",
              "-s",
              tabulka,
              "true"};
    Skoncenie k = spusti(s, "");
    EXPECT_NE(k.status, 0);
    EXPECT_NE(k.chyby.find("Permission denied"), std::string::npos) << k.chyby;
    k = spusti(ako_nobody({"--scores"}), "");
    EXPECT_EQ(k.status, 0) << k.chyby;
    // No game was played here, so this nobody is a name from the installed image, not the user
    // running the copy.
    EXPECT_NE(k.von.find("nobody  za 999"), std::string::npos);
}

TEST_F(Setgid, ATableReplacedDuringTheGameIsNotWrittenThroughTheOldOne) {
    const Zaznamenana z = zaznamenaj(obraz(z_obrazu({})));
    Proces p(ako_nobody({"--seed", std::to_string(SEED)}));
    // Splits the recorded input just before the name, so that the table is replaced after the game
    // loaded it and before it saves.
    const size_t meno = z.vstup.rfind("Automat\n");
    p.pis(z.vstup.substr(0, meno));
    ASSERT_TRUE(p.cakaj("ctené meno: "));
    // The administrator resets the table meanwhile.
    const std::string nova = stara_tabulka(), docasna = system + "/nova";
    zapis_subor(docasna, nova);
    ASSERT_EQ(chown(docasna.c_str(), 0, GAMES), 0);
    chmod(docasna.c_str(), 0660);
    // The rename puts a different file under the same path, while the game's descriptor still
    // refers to the old one. Rewriting the table in place would not create this case. Owner and
    // mode are set beforehand, so the new table never appears with other rights.
    ASSERT_EQ(rename(docasna.c_str(), tabulka.c_str()), 0);
    // The second newline answers the wait after the message about the failed save.
    p.pis("Automat\n\n");
    Skoncenie k = p.dokonci();
    EXPECT_EQ(k.status, 1);
    EXPECT_EQ(k.chyby, "vandrola: " + tabulka +
                           ": the table was replaced during the game; the result was not saved\n");
    EXPECT_NE(k.von.find("Nehráš to z CD-čka?"), std::string::npos);
    EXPECT_EQ(obsah(tabulka), nova);
}

TEST_F(Setgid, ATableTheGroupMayOnlyReadIsShownAndItsSaveFails) {
    const Zaznamenana z = zaznamenaj(obraz(z_obrazu({})));
    // The group can still read, so the game starts, unlike with a missing table; only the save is
    // refused.
    chmod(tabulka.c_str(), 0440);
    const std::string pred = obsah(tabulka);
    Skoncenie k = spusti(ako_nobody({"--seed", std::to_string(SEED)}), z.vstup + "\n");
    EXPECT_EQ(k.status, 1);
    EXPECT_EQ(k.chyby, "vandrola: " + tabulka + ": Permission denied\n");
    EXPECT_NE(k.von.find("Nehráš to z CD-čka?"), std::string::npos);
    // The name is padded to ten characters and the days to three: three spaces before Automat, and
    // 71 after an extra space.
    EXPECT_NE(k.von.find("   Automat  za  71"), std::string::npos); // shown, not kept
    EXPECT_EQ(obsah(tabulka), pred);
}

TEST_F(Setgid, ClosedStandardOutputNeverBecomesTheSystemTable) {
    // Left closed, descriptor 1 would be the next file opened: the table,
    // which would then receive the intro and whatever follows.
    const std::string pred = obsah(tabulka);
    Spustenie s = ako_nobody({"--seed", std::to_string(SEED)});
    s.dieta = [] { close(1); };
    // Enter leaves the intro and 50 answers how much money to take; then the input ends, long
    // before any result could be saved.
    Skoncenie k = spusti(s, "\n50\n");
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(obsah(tabulka), pred);
}

TEST_F(Setgid, ACopyWithTheDefaultRelativeTableDropsTheGroupAndPlaysWithTheCurrentFolder) {
    const Zaznamenana z = zaznamenaj(obraz(z_obrazu({})));
    const std::string rel = bin.cesta + "/vandrola-rel";
    nainstaluj(SG_REL, rel);
    Spustenie s = ako_nobody({"--seed", std::to_string(SEED)});
    s.argv.back() = std::to_string(SEED);
    // Puts the second copy in the program's place after the five setpriv words.
    s.argv[5] = rel;
    Proces p(s);
    ASSERT_TRUE(p.cakaj("'Ctrl-Pause'"));
    EXPECT_EQ(skupiny(p.pid), "Gid:\t65534\t65534\t65534\t65534\nGroups:\t \n");
    p.pis(z.vstup);
    Skoncenie k = p.dokonci();
    EXPECT_EQ(k.status, 0) << k.chyby;
    // The player's folder had no table, yet the result equals a game recorded from the empty
    // image: a missing file counts as that image.
    EXPECT_EQ(obsah(hrac.subor()), z.tabulka);
    EXPECT_EQ(stav(hrac.subor()).st_uid, NOBODY);
    EXPECT_EQ(stav(hrac.subor()).st_gid, 65534u);
}

// The group is gone before the first byte goes to a server: checked while
// the game waits for the server's answer to its first request.
TEST_F(Setgid, PlayingForTheWorldTableTheGroupIsGoneBeforeAnyNetworkUse) {
    // The copy loads the world's client from the build tree, as nobody: a
    // tree in a folder of root's alone can't be reached.
    Spustenie cita;
    cita.argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "test",
                 "-r",      SG_KLIENT};
    if (std::string(SG_KLIENT).empty()) GTEST_SKIP() << "this build has no world client";
    if (spusti(cita, "").status != 0)
        GTEST_SKIP() << "needs root and a build tree nobody can reach: nobody can't read "
                     << SG_KLIENT;
    int port = 0;
    const int s = pocuvaj(port);
    ASSERT_GE(s, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string pred = obsah(tabulka);
    Proces p(ako_nobody({"--server", url}));
    pollfd f{s, POLLIN, 0};
    if (poll(&f, 1, 10000) != 1) {
        close(s);
        FAIL() << "the game never asked the server: " << p.dokonci().chyby;
    }
    const int k = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(k, 0);
    EXPECT_EQ(skupiny(p.pid), "Gid:\t65534\t65534\t65534\t65534\nGroups:\t \n"); // no games
    const auto siet = siet_v_pamati(p.pid); // loaded once the group was gone
    EXPECT_NE(std::find(siet.begin(), siet.end(), "vandrola-svet"), siet.end());
    EXPECT_NE(std::find(siet.begin(), siet.end(), "libssl"), siet.end());
    close(k); // no answer: the game plays on, and says so at its end
    close(s);
    Skoncenie e = p.dokonci();
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.chyby.starts_with("vandrola: " + url + ": ")) << e.chyby;
    EXPECT_EQ(obsah(tabulka), pred);
}

// The group is gone before the world's client is loaded, not only before
// the first request: the copy looks for its client at a FIFO, and its
// rights are read while it waits there, inside the load.
TEST_F(Setgid, TheWorldsClientIsLoadedOnlyOnceTheGroupIsGone) {
    const std::string fifo = SG_FIFO;
    fs::create_directory(fs::path(fifo).parent_path());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0) << std::strerror(errno);
    chmod(fifo.c_str(), 0666);
    program = bin.cesta + "/vandrola-fifo";
    nainstaluj(SG_FIFO_BIN, program);
    Proces p(ako_nobody({"--server", "http://127.0.0.1:9"}));
    // The write end opens once the game has the FIFO open to read it.
    int k = -1;
    for (int i = 0; i < 200 && k < 0; ++i) { // bounded: ten seconds
        k = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (k < 0) usleep(50000);
    }
    ASSERT_GE(k, 0) << "the game never loaded its client: " << p.dokonci().chyby;
    EXPECT_EQ(skupiny(p.pid), "Gid:\t65534\t65534\t65534\t65534\nGroups:\t \n"); // no games
    ::close(k); // an empty client: the game plays offline, and says why
    const Skoncenie e = p.dokonci();
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.chyby.find("the world's client: "), std::string::npos) << e.chyby;
}
