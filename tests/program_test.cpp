// The built program itself, with its real console and clock.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/hrac.h"

namespace {

// What one run gave: its output so far as read, and the wall time from before the fork until the
// child was reaped.
struct Beh {
    std::string von;
    bool skoncil = false; // exited by itself in time
    double sekundy = 0;
};

// Runs the game in `adresar` with `vstup` as its whole input, then closed.
Beh spusti(const std::string &vstup, const std::string &adresar, double limit = 1.0) {
    int dnu[2], von[2];
    if (pipe(dnu) != 0 || pipe(von) != 0) return {};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(dnu[0], 0);
        dup2(von[1], 1);
        close(dnu[0]);
        close(dnu[1]);
        close(von[0]);
        close(von[1]);
        if (chdir(adresar.c_str()) != 0) _exit(127);
        execl(VANDROLA_BIN, "vandrola", static_cast<char *>(nullptr));
        // Reached only when execl fails; _exit leaves the test process's copied stdio buffers
        // unflushed.
        _exit(127);
    }
    // The parent must drop its copy of the output's write end, or read would never see the end of
    // output.
    close(dnu[0]);
    close(von[1]);
    // A child that exits without reading then makes write fail instead of killing the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    size_t poslane = 0;
    while (poslane < vstup.size()) {
        ssize_t n = write(dnu[1], vstup.data() + poslane, vstup.size() - poslane);
        if (n <= 0) break;
        poslane += static_cast<size_t>(n);
    }
    close(dnu[1]);
    Beh b;
    char buf[4096];
    for (;;) {
        double uplynulo =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Recomputed each pass, so steady output can't stretch the limit: with 1.0 and 0.25 s
        // gone, poll waits at most 750 ms.
        int zvysok = static_cast<int>((limit - uplynulo) * 1000);
        pollfd p{von[0], POLLIN, 0};
        if (zvysok <= 0 || poll(&p, 1, zvysok) <= 0) break;
        ssize_t n = read(von[0], buf, sizeof buf);
        if (n <= 0) {
            b.skoncil = true;
            break;
        }
        b.von.append(buf, static_cast<size_t>(n));
    }
    close(von[0]);
    // Killed before waitpid, which would otherwise block on a child still running.
    if (!b.skoncil) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // End of output isn't enough: a signal or a nonzero status, such as 127 from a failed chdir,
    // makes it false.
    b.skoncil = b.skoncil && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    b.sekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return b;
}

} // namespace

TEST(Program, InputClosedAfterTheIntrosEnter) {
    Adresar dir;
    Beh b = spusti("\n", dir.cesta);
    EXPECT_TRUE(b.skoncil);
    EXPECT_EQ(b.von, FF + UVOD + FF +
                         "Pred cestou by si si mal nejaké peniaze z banky vytiahnuť.\nMáš tam "
                         "20000 peňazí. Koľko si vezmeš? > \n");
}

// Without the Enter there is no second FF and no bank question, just a newline after the intro.
TEST(Program, NoInputAtAll) {
    Adresar dir;
    Beh b = spusti("", dir.cesta);
    EXPECT_TRUE(b.skoncil);
    EXPECT_EQ(b.von, FF + UVOD + "\n");
}
