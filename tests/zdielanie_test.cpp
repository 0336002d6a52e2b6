// SPDX-License-Identifier: MIT
// One table shared by several players: games at the same moment, a slow
// typist, a game killed while it saves, a full disk, other users.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/hrac.h"
#include "tests/proces.h"
#include "topten/zaznam.h"

namespace fs = std::filesystem;

namespace {

const std::string NEDA_SA = "\nNie že by som ťa nemal v láske, ale nedá sa zapisovať do súboru "
                            "desat.txt...\nNehráš to z CD-čka?\n";
const std::string NENAJDENY = "\nNemôžem nájsť ani vytvoriť súbor desat.txt...\n";

// The scripted game's input with another name typed at the end.
std::string s_menom(const std::string &vstup, const std::string &meno) {
    // The last match is taken, as the name is typed near the end. The input must contain it; the 8
    // is the length of "Automat" and its newline, and whatever follows is kept.
    size_t i = vstup.rfind("Automat\n");
    return vstup.substr(0, i) + meno + "\n" + vstup.substr(i + 8);
}

// A set hides order and repeats, so a table equals ten different expected names just when each has
// its own record.
std::set<std::string> mena(const std::string &subor) {
    Tabulka t = z_obrazu(obsah(subor));
    return {t.meno.begin(), t.meno.begin() + 10};
}

// Used to see that a save leaves nothing beside the table, such as a temporary file.
std::vector<std::string> subory(const std::string &dir) {
    std::vector<std::string> v;
    for (auto &e : fs::directory_iterator(dir)) v.push_back(e.path().filename());
    return v;
}

// The seed is fixed so that the recorded input fits the game being played.
Spustenie hra(const std::string &dir) {
    Spustenie s;
    s.argv = {PROGRAM, "--seed", std::to_string(SEED)};
    s.adresar = dir;
    return s;
}

const std::string PREDVOLENA = obraz(z_obrazu({}));

} // namespace

TEST(Zdielanie, TenGamesFinishingAtOnceKeepAllTen) {
    // One recording serves all the games. They differ in the typed name alone, so their results
    // are equal and any loss shows as a missing name.
    const Zaznamenana z = zaznamenaj(PREDVOLENA);
    for (int kolo = 0; kolo < 4; ++kolo) {
        Adresar dir;
        if (kolo % 2) zapis_subor(dir.subor(), PREDVOLENA); // else the first save creates it
        std::vector<std::unique_ptr<Proces>> hry;
        std::set<std::string> ocakavane;
        // The ten processes are started before the first of them gets input, so that their saves
        // can overlap.
        for (int i = 0; i < 10; ++i) hry.push_back(std::make_unique<Proces>(hra(dir.cesta)));
        for (int i = 0; i < 10; ++i) {
            std::string meno = "Hrac" + std::to_string(i);
            ocakavane.insert(meno);
            hry[i]->pis(s_menom(z.vstup, meno));
        }
        for (auto &p : hry) {
            Skoncenie k = p->dokonci(20);
            EXPECT_TRUE(k.skoncil);
            EXPECT_EQ(k.status, 0);
            EXPECT_EQ(k.chyby, "");
        }
        // A save made from an outdated table would drop another game's entry and leave a "nobody"
        // in its place.
        EXPECT_EQ(mena(dir.subor()), ocakavane) << "round " << kolo;
        EXPECT_EQ(obsah(dir.subor()).size(), 150u);
        EXPECT_EQ(subory(dir.cesta), std::vector<std::string>{"desat.txt"});
    }
}

TEST(Zdielanie, ASlowTypistKeepsTheEntryOfAGameThatFinishedMeanwhile) {
    const Zaznamenana z = zaznamenaj(PREDVOLENA);
    const size_t meno = z.vstup.rfind("Automat\n");
    for (int kolo = 0; kolo < 3; ++kolo) {
        Adresar dir;
        zapis_subor(dir.subor(), PREDVOLENA);
        Proces a(hra(dir.cesta));
        // The input stops just before the name, so this game has already ranked its result and
        // sits at the prompt.
        a.pis(z.vstup.substr(0, meno));
        // Without this wait the second game could finish before the first has come to its prompt,
        // and the case would not be tested.
        ASSERT_TRUE(a.cakaj("ctené meno: "));
        // The second game has to finish while the first is still waiting. A lock held during
        // typing would stop it here.
        Skoncenie b = spusti(hra(dir.cesta), s_menom(z.vstup, "Rychly"));
        EXPECT_EQ(b.status, 0);
        a.pis("Pomaly\n\n");
        Skoncenie k = a.dokonci();
        EXPECT_EQ(k.status, 0);
        std::set<std::string> m = mena(dir.subor());
        // To keep both, the first game must put its result into the table as it is after the
        // typing, not into the one it ranked against.
        EXPECT_TRUE(m.count("Rychly") && m.count("Pomaly")) << "round " << kolo;
        // The slow one is shown the table as it is now, with both.
        EXPECT_NE(k.von.find("Rychly"), std::string::npos);
    }
}

TEST(Zdielanie, AGameKilledAtAnyStepOfTheSaveLeavesTheOldOrTheNewTable) {
    const std::string stara = stara_tabulka();
    const Zaznamenana z = zaznamenaj(stara);
    int zabitych = 0;
    // Each round begins with a fresh folder and kills the game one call later than the round
    // before, so the save is cut at one point after another.
    for (int krok = 1; krok < 50; ++krok) {
        Adresar dir;
        zapis_subor(dir.subor(), stara);
        Spustenie s = hra(dir.cesta);
        s.preload = {ZASTAV};
        s.prostredie = {"VANDROLA_ZABI=" + std::to_string(krok)};
        Skoncenie k = spusti(s, z.vstup);
        std::string po = obsah(dir.subor());
        // Anything else would be a table half written.
        EXPECT_TRUE(po == stara || po == z.tabulka) << "killed at step " << krok;
        EXPECT_EQ(subory(dir.cesta), std::vector<std::string>{"desat.txt"});
        // The game ran to its end, so it makes fewer counted calls than this step and there is
        // nothing more to cut.
        if (k.signal != SIGKILL) {
            EXPECT_EQ(k.status, 0);
            EXPECT_EQ(po, z.tabulka);
            break;
        }
        ++zabitych;
    }
    // Guards the test itself: if the preloaded library had no effect, the first round would end
    // the loop with no game killed.
    EXPECT_GE(zabitych, 6); // reads, locks, the write and the flush were all hit
}

TEST(Zdielanie, TheFileSizeLimitFailsTheSaveWithoutKillingTheGame) {
    const std::string stara = stara_tabulka();
    const Zaznamenana z = zaznamenaj(stara);
    Adresar dir;
    zapis_subor(dir.subor(), stara);
    Spustenie s = hra(dir.cesta);
    s.dieta = [] {
        // With a limit of zero a write to a regular file fails. By default the system also sends
        // SIGXFSZ, which ends the process, so the game has to survive that signal to report the
        // error.
        rlimit r{0, 0};
        setrlimit(RLIMIT_FSIZE, &r);
    };
    // The added newline answers the wait after the message about the failed save.
    Skoncenie k = spusti(s, z.vstup + "\n");
    EXPECT_EQ(k.signal, 0);
    EXPECT_EQ(k.status, 1);
    EXPECT_EQ(k.chyby, "vandrola: ./desat.txt: File too large\n");
    EXPECT_NE(k.von.find(NEDA_SA), std::string::npos);
    EXPECT_EQ(obsah(dir.subor()), stara);
}

// ---- other users: root drops to nobody ----

namespace {

struct Cudzi : ::testing::Test {
    Adresar bin;
    void SetUp() override {
        // Root is needed to switch to another user and to give files away. Skipping in SetUp keeps
        // the test's body from running too.
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to play as the user nobody";
        // Copies that nobody may run, wherever the build lives.
        chmod(bin.cesta.c_str(), 0755);
        fs::copy_file(PROGRAM, bin.cesta + "/vandrola");
    }
    Skoncenie ako_nobody(const std::string &dir, const std::string &vstup) {
        Spustenie s;
        // The supplementary groups are cleared as well; otherwise the game would keep root's and
        // might reach files that nobody cannot.
        s.argv = {"setpriv", "--reuid=nobody",        "--regid=nogroup", "--clear-groups",
                  "--",      bin.cesta + "/vandrola", "--seed",          std::to_string(SEED)};
        s.adresar = dir;
        return spusti(s, vstup);
    }
};

struct stat stav(const std::string &p) {
    struct stat st {};
    // Looks at a link itself, not at what it leads to. If the call fails, the zeros remain, so no
    // file type is reported.
    lstat(p.c_str(), &st);
    return st;
}

} // namespace

TEST_F(Cudzi, AWritableTableInAFolderThePlayerCannotWriteIsUpdatedAndKeepsItsOwner) {
    const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir;
    chmod(dir.cesta.c_str(), 0755);
    zapis_subor(dir.subor(), stara_tabulka());
    // The player may write the file but cannot create or rename anything in the folder, so the
    // table can be saved only in place.
    chmod(dir.subor().c_str(), 0666);
    Skoncenie k = ako_nobody(dir.cesta, z.vstup);
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(obsah(dir.subor()), z.tabulka);
    struct stat st = stav(dir.subor());
    // A new file put in the old one's place would belong to the player. Owner and mode show that
    // the same file was written.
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
    ASSERT_EQ(chown(tajne.c_str(), 65534, 65534), 0);
    // The target belongs to the player, who could open it directly. What stops the game is
    // therefore the owner of the link, not the rights of the file.
    chmod(tajne.c_str(), 0600);
    ASSERT_EQ(symlink(tajne.c_str(), dir.subor().c_str()), 0); // planted by root

    Skoncenie k = ako_nobody(dir.cesta, z.vstup);
    EXPECT_EQ(k.status, 1);
    EXPECT_TRUE(k.von.ends_with(FF + NENAJDENY)) << k.von.substr(k.von.size() - 200);
    EXPECT_EQ(k.von.find("Tajne"), std::string::npos);
    EXPECT_EQ(k.chyby, "vandrola: ./desat.txt: a symbolic link of another user, not followed\n");
    EXPECT_EQ(obsah(tajne), obsah_tajneho);
    EXPECT_TRUE(S_ISLNK(stav(dir.subor()).st_mode));

    // The player's own link leads to the table they keep elsewhere.
    ASSERT_EQ(lchown(dir.subor().c_str(), 65534, 65534), 0);
    // The typed name is the one already in the first row, so the name alone cannot prove that the
    // result was saved.
    k = ako_nobody(dir.cesta, s_menom(z.vstup, "Tajne"));
    EXPECT_EQ(k.status, 0) << k.chyby;
    EXPECT_EQ(mena(tajne).count("Automat"), 0u);
    // The days do prove it: the row had the default 999 before and now holds this game's result.
    EXPECT_EQ(z_obrazu(obsah(tajne)).dni[0], z.dni);
    // The table was written through the link. Had the save replaced the name in the folder, a
    // plain file would stand here and the target would be unchanged.
    EXPECT_TRUE(S_ISLNK(stav(dir.subor()).st_mode));
    EXPECT_EQ(stav(tajne).st_uid, 65534u);
    EXPECT_EQ(stav(tajne).st_mode & 07777, 0600u);
}
