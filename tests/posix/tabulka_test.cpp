// SPDX-License-Identifier: MIT
// The top-ten table's file: created whole, rewritten in place, every failure
// of the system reported and never a torn table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "posix/tabulka.h"
#include "tests/spolocne/hrac.h"
#include "tests/spolocne/zmluva.h"
#include "topten/zaznam.h"

namespace {

Subor subor(const Adresar &dir) {
    Subor s;
    s.cesta = dir.subor();
    return s;
}

Skoncene skonci(const Subor &s, const std::string &vstup, long long d, long long p) {
    return skonci(suborovy(s), vstup, d, p);
}

Skoncene skonci(const Adresar &dir, const std::string &vstup, long long d, long long p) {
    return skonci(subor(dir), vstup, d, p);
}

// A store whose writes fail as on a full disk.
Subor plny(const Adresar &dir) {
    Subor s = subor(dir);
    s.sys.pwrite = [](int, const void *, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    s.sys.openat = [](int d, const char *p, int f, mode_t m) {
        if (f & (O_TMPFILE & ~O_DIRECTORY)) {
            errno = ENOSPC;
            return -1;
        }
        return ::openat(d, p, f, m);
    };
    return s;
}

size_t suborov(const Adresar &dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(dir.cesta)) ++n;
    return n;
}

} // namespace

TEST(Subor, KeepsTheStoresPromises) {
    Adresar dir;
    zmluva(suborovy(subor(dir)), [&] { return obsah(dir.subor()); });
}

TEST(Subor, FirstGameCreatesTheFileAndEntersRankOne) {
    Adresar dir;
    Skoncene k = skonci(dir, "Zuzka\n", 120, 3000);
    EXPECT_EQ(k.von, VYZVA + tabulka({{"     Zuzka", 120, 3000}}));
    EXPECT_EQ(obsah(dir.subor()), zaznam("Zuzka", 120, 3000) + predvoleny().substr(0, 135));
    EXPECT_EQ(suborov(dir), 1u);
}

TEST(Subor, AResultThatDoesNotQualifyLeavesTheFileAlone) {
    Adresar dir;
    std::string plny;
    for (int i = 0; i < 10; ++i) plny += zaznam("Rychly", 50 + i, 0);
    plny += "navyse"; // read by its first 150 bytes
    zapis_subor(dir.subor(), plny);
    Skoncene k = skonci(dir, "", 60, 100000);
    std::vector<Riadok> riadky;
    for (int i = 0; i < 10; ++i) riadky.push_back({"    Rychly", 50 + i, 0});
    EXPECT_EQ(k.von, tabulka(riadky));
    EXPECT_EQ(obsah(dir.subor()), plny);
}

TEST(Subor, ALongFileIsReplacedByExactlyOneHundredFiftyBytes) {
    Adresar dir;
    zapis_subor(dir.subor(), predvoleny() + "navyse");
    skonci(dir, "Jano\n", 10, 0);
    EXPECT_EQ(obsah(dir.subor()), zaznam("Jano", 10, 0) + predvoleny().substr(0, 135));
}

TEST(Subor, SomethingOtherThanAFileIsLeftAlone) {
    Adresar dir;
    std::filesystem::create_directory(dir.subor());
    EXPECT_EQ(skonci(dir, "Jano\n", 10, 0).von, NENAJDENY);
    EXPECT_TRUE(std::filesystem::is_directory(dir.subor()));
    EXPECT_EQ(suborov(dir), 1u);

    // A link to itself is left as it is, never replaced by a new table.
    Adresar slucka;
    ASSERT_EQ(symlink("desat.txt", slucka.subor().c_str()), 0);
    Skoncene k = skonci(slucka, "Jano\n", 10, 0);
    EXPECT_EQ(k.von, NENAJDENY);
    EXPECT_EQ(k.chyba, slucka.subor() + ": Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(slucka.subor()));

    // A table the player may not read is not theirs to replace either.
    Adresar cudzi;
    zapis_subor(cudzi.subor(), stara_tabulka());
    Subor s = subor(cudzi);
    s.sys.openat = [](int, const char *, int, mode_t) {
        errno = EACCES;
        return -1;
    };
    k = skonci(s, "Jano\n", 10, 0);
    EXPECT_EQ(k.von, NENAJDENY);
    EXPECT_EQ(k.chyba, cudzi.subor() + ": Permission denied");
    EXPECT_EQ(obsah(cudzi.subor()), stara_tabulka());

    // A pipe with nobody writing must not hang the game either.
    Adresar rura;
    ASSERT_EQ(mkfifo(rura.subor().c_str(), 0600), 0);
    EXPECT_EQ(skonci(rura, "Jano\n", 10, 0).von, NENAJDENY);
    EXPECT_TRUE(std::filesystem::is_fifo(rura.subor()));
    EXPECT_EQ(suborov(rura), 1u);
}

TEST(Subor, AFailedSaveKeepsTheOldTableAndShowsTheNewOne) {
    Adresar dir;
    zapis_subor(dir.subor(), predvoleny());
    chmod(dir.subor().c_str(), 0640);
    Skoncene k = skonci(plny(dir), "Jano\n\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"      Jano", 10, 0}}));
    EXPECT_EQ(k.chyba, dir.subor() + ": No space left on device");
    EXPECT_EQ(obsah(dir.subor()), predvoleny());
    EXPECT_EQ(suborov(dir), 1u); // no temporary file left behind
    struct stat st;
    ASSERT_EQ(stat(dir.subor().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The rest of an over-long name answers the wait after the messages.
    k = skonci(plny(dir), "Jozef Mrkvicka\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"Jozef Mrkv", 10, 0}}));
    EXPECT_EQ(k.nevycitane, "");
}

TEST(Subor, ATableThatCannotBeCreatedIsReported) {
    Adresar dir;
    Skoncene k = skonci(plny(dir), "Jano\n\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"      Jano", 10, 0}}));
    EXPECT_EQ(k.chyba, dir.subor() + ": No space left on device");
    EXPECT_EQ(suborov(dir), 0u);
    // Nothing to enter: the default table can't be created either.
    k = skonci(plny(dir), "", 999, 0);
    EXPECT_EQ(k.von, NENAJDENY);
    EXPECT_EQ(suborov(dir), 0u);
}

TEST(Subor, SavingKeepsTheFilesPermissions) {
    Adresar dir;
    zapis_subor(dir.subor(), predvoleny());
    chmod(dir.subor().c_str(), 0604);
    skonci(dir, "Jano\n", 10, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.subor().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(obsah(dir.subor()).substr(0, 15), zaznam("Jano", 10, 0));
}

TEST(Subor, EndOfInputInTheNameOfANewTableLeavesTheDefaultTable) {
    const std::string meno = "Ľudo";
    for (size_t i = 0; i < meno.size(); ++i) {
        SCOPED_TRACE(i);
        Adresar dir;
        EXPECT_EQ(skonci(dir, meno.substr(0, i), 10, 0).von, VYZVA + "<EOF>");
        EXPECT_EQ(obsah(dir.subor()), predvoleny());
        EXPECT_EQ(suborov(dir), 1u);
    }
}

// A store that counts its flushes.
Subor pocitany(const Adresar &dir, std::shared_ptr<int> pocet) {
    Subor s = subor(dir);
    s.sys.fsync = [pocet](int fd) {
        ++*pocet;
        return ::fsync(fd);
    };
    return s;
}

TEST(Subor, OneDurableWriteAGameAndTwoForANewTable) {
    Adresar dir;
    auto pocet = std::make_shared<int>(0);
    skonci(pocitany(dir, pocet), "Jano\n", 10, 0);
    EXPECT_EQ(*pocet, 2); // the file, then its name in the folder
    *pocet = 0;
    skonci(pocitany(dir, pocet), "Fero\n", 11, 0);
    EXPECT_EQ(*pocet, 1);
    *pocet = 0;
    skonci(pocitany(dir, pocet), "", 999, 0);
    EXPECT_EQ(*pocet, 0); // nothing entered, nothing written
}

TEST(Subor, WithoutUnnamedFilesANewTableAppearsWholeOrNotAtAll) {
    auto bez = [](const Adresar &dir, bool plny_disk) {
        Subor s = subor(dir);
        s.sys.openat = [](int d, const char *p, int f, mode_t m) {
            if (f & (O_TMPFILE & ~O_DIRECTORY)) {
                errno = EOPNOTSUPP;
                return -1;
            }
            return ::openat(d, p, f, m);
        };
        if (plny_disk)
            s.sys.pwrite = [](int, const void *, size_t, off_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
        return s;
    };
    Adresar dir;
    Skoncene k = skonci(bez(dir, true), "Jano\n\n", 10, 0);
    EXPECT_EQ(k.von, VYZVA + NEDA_SA + tabulka({{"      Jano", 10, 0}}));
    EXPECT_EQ(k.chyba, dir.subor() + ": No space left on device");
    EXPECT_EQ(suborov(dir), 0u);
    k = skonci(bez(dir, false), "Jano\n", 10, 0);
    EXPECT_EQ(k.chyba, "");
    EXPECT_EQ(obsah(dir.subor()), zaznam("Jano", 10, 0) + predvoleny().substr(0, 135));
}

TEST(Subor, AFailedSaveKeepsWhatAnotherGameSavedMeanwhile) {
    // The table was short when this game loaded it; another game saves a
    // whole one just before this game takes the lock, and this save fails.
    Adresar dir;
    const std::string kratka = zaznam("Fero", 30, 500);
    const std::string druha =
        zaznam("Fero", 30, 500) + zaznam("Druhy", 35, 0) + predvoleny().substr(0, 120);
    zapis_subor(dir.subor(), kratka);
    Subor s = subor(dir);
    auto zamkov = std::make_shared<int>(0);
    const std::string cesta = dir.subor();
    s.sys.flock = [=](int fd, int op) {
        if ((op & LOCK_EX) && ++*zamkov == 1) zapis_subor(cesta, druha);
        return ::flock(fd, op);
    };
    s.sys.pwrite = [](int, const void *, size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    Skoncene k = skonci(s, "Jano\n\n", 40, 0);
    EXPECT_EQ(k.chyba, dir.subor() + ": " + std::strerror(EIO));
    EXPECT_EQ(obsah(dir.subor()), druha);
    // A write cut short is repaired to the length the file had under the lock.
    zapis_subor(dir.subor(), kratka);
    *zamkov = 0;
    auto zapisov = std::make_shared<int>(0);
    s.sys.pwrite = [zapisov](int fd, const void *b, size_t n, off_t o) {
        return ::pwrite(fd, b, ++*zapisov == 1 ? 20 : n, o);
    };
    k = skonci(s, "Jano\n\n", 20, 0);
    EXPECT_EQ(k.chyba, dir.subor() + ": the table's write was cut short");
    EXPECT_EQ(obsah(dir.subor()), druha);
    // With no other game: the short table comes back as it was, short.
    zapis_subor(dir.subor(), kratka);
    *zamkov = 1;
    *zapisov = 0;
    k = skonci(s, "Jano\n\n", 20, 0);
    EXPECT_EQ(obsah(dir.subor()), kratka);
}

TEST(Subor, ANewTableIsNamedOnlyOnceItIsDurable) {
    Adresar dir;
    Subor s = subor(dir);
    auto volania = std::make_shared<std::string>();
    Volania r = systemove();
    s.sys.pwrite = [=](int fd, const void *b, size_t n, off_t o) {
        *volania += "pwrite ";
        return r.pwrite(fd, b, n, o);
    };
    s.sys.fsync = [=](int fd) {
        *volania += "fsync ";
        return r.fsync(fd);
    };
    s.sys.linkat = [=](int a, const char *b, int c, const char *d, int f) {
        *volania += "linkat ";
        return r.linkat(a, b, c, d, f);
    };
    skonci(s, "Jano\n", 10, 0);
    EXPECT_EQ(*volania, "pwrite fsync linkat fsync "); // the file, then its name
}

// A store whose call `volanie` fails with `cislo` from its `od`th time on,
// or, `kratky`, writes only 7 bytes that one time. `stalo` tells whether the
// store came to the failing call.
Subor pokazeny(const Adresar &dir, const std::string &volanie, int od, int cislo, bool kratky,
               std::shared_ptr<bool> stalo) {
    Subor s = subor(dir);
    s.cakanie = 0.05;
    auto pocet = std::make_shared<int>(0);
    auto teraz = [=](const char *v) {
        if (v != volanie || kratky || ++*pocet < od) return false;
        *stalo = true;
        errno = cislo;
        return true;
    };
    Volania r = systemove();
    s.sys.fstat = [=](int fd, struct stat *st) { return teraz("fstat") ? -1 : r.fstat(fd, st); };
    s.sys.pread = [=](int fd, void *b, size_t m, off_t o) -> ssize_t {
        return teraz("pread") ? -1 : r.pread(fd, b, m, o);
    };
    s.sys.pwrite = [=](int fd, const void *b, size_t m, off_t o) -> ssize_t {
        if (teraz("pwrite")) return -1;
        if (!kratky || volanie != "pwrite" || ++*pocet != od) return r.pwrite(fd, b, m, o);
        *stalo = true;
        return r.pwrite(fd, b, std::min<size_t>(m, 7), o);
    };
    s.sys.ftruncate = [=](int fd, off_t m) { return teraz("ftruncate") ? -1 : r.ftruncate(fd, m); };
    s.sys.fsync = [=](int fd) { return teraz("fsync") ? -1 : r.fsync(fd); };
    // Letting go of a lock can't fail in a way that matters: closing does it too.
    s.sys.flock = [=](int fd, int op) {
        return op != LOCK_UN && teraz("flock") ? -1 : r.flock(fd, op);
    };
    s.sys.close = [=](int fd) {
        if (!teraz("close")) return r.close(fd);
        r.close(fd);
        return -1;
    };
    return s;
}

struct Porucha {
    const char *volanie; // the call that fails
    int od;              // from its `od`th time on
    int cislo;           // with this errno
    bool kratky = false; // instead: writes 7 bytes that one time
    bool nova;           // the new table is on disk afterwards
    std::string chyba;   // the stderr reason after the path; empty: none
    std::string text;    // what the player reads about it; empty: nothing
};

TEST(Subor, AFailureAtAnyCallOfTheStoreIsReportedByWhatIsDurableAndNeverTearsTheTable) {
    // Longer than a table, so that the save also truncates it.
    const std::string stara = zaznam("Fero", 30, 500) + predvoleny().substr(0, 135) + "navyse";
    std::string nova;
    {
        Adresar dir;
        zapis_subor(dir.subor(), stara);
        skonci(dir, "Jano\n\n", 40, 0);
        nova = obsah(dir.subor());
        ASSERT_EQ(nova.size(), 150u);
    }
    const std::string zavriet = "Subor desat.txt sa nepodarilo zavriet.";
    const std::string io = std::strerror(EIO), zamok = "cannot lock the table: ";
    const std::string caka = "still locked by another game, gave up waiting";
    // Every call the store makes, failing at each of its times: the load's
    // calls first, then the save's.
    const Porucha poruchy[] = {
        {.volanie = "fstat", .od = 1, .cislo = EIO, .nova = false, .chyba = io, .text = NENAJDENY},
        {.volanie = "fstat", .od = 2, .cislo = EIO, .nova = false, .chyba = io, .text = NENAJDENY},
        {.volanie = "fstat", .od = 3, .cislo = EIO, .nova = false, .chyba = io, .text = NEDA_SA},
        {.volanie = "pread", .od = 1, .cislo = EIO, .nova = false, .chyba = io, .text = NENAJDENY},
        {.volanie = "pread", .od = 2, .cislo = EIO, .nova = false, .chyba = io, .text = NEDA_SA},
        {.volanie = "pwrite",
         .od = 1,
         .cislo = ENOSPC,
         .nova = false,
         .chyba = std::strerror(ENOSPC),
         .text = NEDA_SA},
        {.volanie = "pwrite",
         .od = 1,
         .cislo = 0,
         .kratky = true,
         .nova = false,
         .chyba = "the table's write was cut short",
         .text = NEDA_SA},
        {.volanie = "fsync", .od = 1, .cislo = EIO, .nova = false, .chyba = io, .text = NEDA_SA},
        // Once the table is durable, a failure to cut the old tail or to
        // close is no failure of the save: the table reads as the new one.
        {.volanie = "fsync", .od = 2, .cislo = EIO, .nova = true, .chyba = "", .text = ""},
        {.volanie = "ftruncate", .od = 1, .cislo = EIO, .nova = true, .chyba = "", .text = ""},
        {.volanie = "close", .od = 1, .cislo = EIO, .nova = true, .chyba = io, .text = zavriet},
        {.volanie = "close", .od = 2, .cislo = EIO, .nova = true, .chyba = "", .text = ""},
        // A table that can't be locked is shown; its save fails.
        {.volanie = "flock",
         .od = 1,
         .cislo = ENOLCK,
         .nova = false,
         .chyba = zamok + std::strerror(ENOLCK),
         .text = NEDA_SA},
        {.volanie = "flock",
         .od = 2,
         .cislo = ENOLCK,
         .nova = false,
         .chyba = zamok + std::strerror(ENOLCK),
         .text = NEDA_SA},
        {.volanie = "flock",
         .od = 1,
         .cislo = EWOULDBLOCK,
         .nova = false,
         .chyba = caka,
         .text = NEDA_SA},
        {.volanie = "flock",
         .od = 2,
         .cislo = EWOULDBLOCK,
         .nova = false,
         .chyba = caka,
         .text = NEDA_SA},
    };
    for (const char *volanie :
         {"fstat", "pread", "pwrite", "fsync", "ftruncate", "close", "flock"}) {
        for (int kratky = 0; kratky < 2; ++kratky) {
            for (int cislo : {EIO, ENOSPC, ENOLCK, EWOULDBLOCK, 0}) {
                for (int od = 1; od < 10; ++od) {
                    const Porucha *p = nullptr;
                    for (const Porucha &q : poruchy)
                        if (q.volanie == std::string(volanie) && q.od == od && q.cislo == cislo &&
                            q.kratky == (kratky != 0))
                            p = &q;
                    SCOPED_TRACE(std::string(volanie) + " #" + std::to_string(od) + " " +
                                 std::strerror(cislo) + (kratky ? " cut short" : ""));
                    Adresar dir;
                    zapis_subor(dir.subor(), stara);
                    auto stalo = std::make_shared<bool>(false);
                    Skoncene k =
                        skonci(pokazeny(dir, volanie, od, cislo, kratky, stalo), "Jano\n\n", 40, 0);
                    if (!p) { // rows that name no case must not reach the call
                        bool ina = false;
                        for (const Porucha &q : poruchy)
                            ina |= q.volanie == std::string(volanie) && q.cislo == cislo &&
                                   q.kratky == (kratky != 0);
                        if (ina) {
                            EXPECT_FALSE(*stalo) << "a case the table leaves out";
                        }
                        if (!*stalo) break;
                        continue;
                    }
                    ASSERT_TRUE(*stalo);
                    const std::string po = obsah(dir.subor());
                    if (p->nova)
                        EXPECT_EQ(po.substr(0, 150), nova);
                    else
                        EXPECT_EQ(po, stara);
                    EXPECT_EQ(k.chyba, p->chyba.empty() ? "" : dir.subor() + ": " + p->chyba);
                    for (const std::string &t : {NENAJDENY, NEDA_SA, zavriet})
                        EXPECT_EQ(k.von.find(t) != std::string::npos, t == p->text) << k.von;
                }
            }
        }
    }
}

TEST(Subor, AGameThatWaitsOnAStoppedHolderGivesUpAndTheHoldersSaveStillHolds) {
    // Another game holds the lock and is stopped (SIGSTOP, which no game
    // can hold back): this one says so and gives up, saving nothing, once
    // for a whole save; the stopped one, continued, saves as it would have.
    Adresar dir;
    zapis_subor(dir.subor(), stara_tabulka());
    Tabulka jeho = z_obrazu(stara_tabulka());
    jeho.meno[0] = "Stopnuty";
    const std::string jeho_bajty = obraz(jeho);
    const pid_t drzitel = fork();
    ASSERT_GE(drzitel, 0);
    if (drzitel == 0) {
        const int fd = ::open(dir.subor().c_str(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(2);
        ::raise(SIGSTOP);
        const bool ok = ::pwrite(fd, jeho_bajty.data(), jeho_bajty.size(), 0) ==
                        static_cast<ssize_t>(jeho_bajty.size());
        _exit(ok ? 0 : 3);
    }
    int st = 0;
    ASSERT_EQ(waitpid(drzitel, &st, WUNTRACED), drzitel);
    ASSERT_TRUE(WIFSTOPPED(st));
    Subor s = subor(dir);
    s.stopnuty = 0.3;
    std::vector<std::string> oznamy;
    s.hlas = [&](const std::string &t) { oznamy.push_back(t); };
    Tabulka t = z_obrazu({});
    const std::string e = suborovy(s).uprav(t, [](Tabulka &x) {
        x.meno[0] = "Cakajuci";
        return true;
    });
    EXPECT_EQ(e, dir.subor() + ": locked by a stopped game (process " + std::to_string(drzitel) +
                     "), gave up waiting");
    EXPECT_EQ(obsah(dir.subor()), stara_tabulka());
    // A whole save, its read and its write, waits within one bound and says
    // so once: the write, after the read gave up on the stopped holder,
    // gives up at its first try.
    oznamy.clear();
    s.ohlas = 0;
    int pokusov = 0;
    const auto flock = s.sys.flock;
    s.sys.flock = [&](int fd, int ako) {
        ++pokusov;
        return flock(fd, ako);
    };
    const Sklad sklad = suborovy(s);
    const Nacitanie n = sklad.nacitaj(false);
    EXPECT_TRUE(n.ok); // shown all the same, unlocked
    EXPECT_EQ(n.chyba, e);
    pokusov = 0;
    EXPECT_EQ(sklad.uprav(t, [](Tabulka &) { return true; }), e);
    EXPECT_LE(pokusov, 2);
    EXPECT_EQ(oznamy.size(), 1u);
    ::kill(drzitel, SIGCONT);
    ASSERT_EQ(waitpid(drzitel, &st, 0), drzitel);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(obsah(dir.subor()), jeho_bajty);
}

namespace {

// A process that holds the lock of `cesta` until it is told to go (a byte
// on its pipe), and then exits.
struct Drzitel {
    pid_t pid = -1;
    int pust = -1;
    explicit Drzitel(const std::string &cesta) {
        int p[2], r[2];
        if (::pipe(p) != 0 || ::pipe(r) != 0) return;
        pid = fork();
        if (pid == 0) {
            const int fd = ::open(cesta.c_str(), O_RDWR | O_CREAT, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(2);
            char c = 0;
            if (::write(r[1], &c, 1) != 1) _exit(3);
            while (::read(p[0], &c, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        char c;
        if (::read(r[0], &c, 1) != 1) pid = -1; // holding it, from here on
        ::close(r[0]);
        ::close(r[1]);
        ::close(p[0]);
        pust = p[1];
    }
    ~Drzitel() {
        if (pid <= 0) return;
        ::kill(pid, SIGCONT);
        const char c = 0;
        if (::write(pust, &c, 1) != 1) ::kill(pid, SIGKILL);
        ::close(pust);
        ::waitpid(pid, nullptr, __WALL);
    }
};

} // namespace

// Who holds the lock, and how it is stopped, decides whether a save gives
// up: a holder stopped by a tracer is given up on as one stopped by
// SIGSTOP; a save that has waited past the bound on a running holder that
// is then stopped for a moment and continued still saves; and a stopped
// process that holds the lock of another file of the same folder is not
// the table's holder.
TEST(Subor, AStoppedHolderIsTheTablesOwnAndStoppedForLongNotForAMoment) {
    auto uloz = [](const Adresar &dir, double stopnuty) {
        Subor s = subor(dir);
        s.stopnuty = stopnuty;
        s.cakanie = 30;
        Tabulka t = z_obrazu({});
        return suborovy(s).uprav(t, [](Tabulka &x) {
            x.meno[0] = "Cakajuci";
            return true;
        });
    };
    {
        SCOPED_TRACE("a running holder stopped for a moment");
        Adresar dir;
        zapis_subor(dir.subor(), stara_tabulka());
        auto d = std::make_unique<Drzitel>(dir.subor());
        ASSERT_GT(d->pid, 0);
        std::string e = "not yet";
        std::thread hra([&] { e = uloz(dir, 1.0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // past the bound, running
        ::kill(d->pid, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(d->pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        d.reset(); // lets go of the lock
        hra.join();
        EXPECT_EQ(e, "");
        EXPECT_EQ(z_obrazu(obsah(dir.subor())).meno[0], "Cakajuci");
    }
    {
        SCOPED_TRACE("a stopped holder of another file");
        Adresar dir;
        zapis_subor(dir.subor(), stara_tabulka());
        Drzitel ina(dir.cesta + "/ina.txt");
        ASSERT_GT(ina.pid, 0);
        ::kill(ina.pid, SIGSTOP);
        int st = 0;
        ASSERT_EQ(::waitpid(ina.pid, &st, WUNTRACED), ina.pid);
        auto d = std::make_unique<Drzitel>(dir.subor());
        ASSERT_GT(d->pid, 0);
        std::string e = "not yet";
        std::thread hra([&] { e = uloz(dir, 0.2); });
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        d.reset();
        hra.join();
        EXPECT_EQ(e, "");
        EXPECT_EQ(z_obrazu(obsah(dir.subor())).meno[0], "Cakajuci");
    }
    {
        SCOPED_TRACE("a tracer's stop");
        Adresar dir;
        zapis_subor(dir.subor(), stara_tabulka());
        Drzitel d(dir.subor());
        ASSERT_GT(d.pid, 0);
        // Last: where no process may trace its child, the rest has been seen.
        if (::ptrace(PTRACE_SEIZE, d.pid, nullptr, nullptr) != 0)
            GTEST_SKIP() << "this machine lets no process trace its child: "
                         << std::strerror(errno);
        ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, d.pid, nullptr, nullptr), 0);
        int st = 0;
        ASSERT_EQ(::waitpid(d.pid, &st, __WALL), d.pid);
        ASSERT_TRUE(WIFSTOPPED(st));
        EXPECT_EQ(uloz(dir, 0.3), dir.subor() + ": locked by a stopped game (process " +
                                      std::to_string(d.pid) + "), gave up waiting");
        EXPECT_EQ(obsah(dir.subor()), stara_tabulka());
        ::ptrace(PTRACE_DETACH, d.pid, nullptr, nullptr);
    }
}
