// SPDX-License-Identifier: MIT
#include "tests/spolocne/proces.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

// Runs the built program as a child process, over pipes or on a pseudo-terminal, and gathers its
// output under a time limit. vykonaj prepares the child between fork and exec; the parent's side,
// Proces and na_terminale, shares citaj, which closes a stream when it ends and sets it to -1, so
// two streams at -1 mean the output is over. A Proces is fed with pis, watched with cakaj if need
// be, and finished with dokonci, which closes the input and reaps the child; the destructor kills
// one left unfinished. Two further helpers open a loopback listener and inspect a process's memory
// map.
const std::string PROGRAM = VANDROLA_BIN;
const std::string PEVNY = PEVNY_CAS;

namespace {

// In the child, with its descriptors set: the folder, the environment, the
// preloaded libraries, and the program. Never returns.
[[noreturn]] void vykonaj(const Spustenie &s) {
    // _exit skips the exit handlers and buffered output copied from the test process by fork; 127
    // is the shell's status for a command that could not be run.
    if (chdir(s.adresar.c_str()) != 0) _exit(127);
    // Its home is its folder, unless the test says otherwise: no game a test
    // plays keeps anything in the home of whoever runs the tests.
    char tu[4096];
    if (getcwd(tu, sizeof tu)) setenv("HOME", tu, 1);
    unsetenv("XDG_STATE_HOME");
    // Applied after the defaults above, so a test can set its own HOME. putenv keeps the pointer
    // instead of copying, which works because s lives until exec.
    for (const std::string &p : s.prostredie) putenv(const_cast<char *>(p.c_str()));
    std::string preload;
    for (const std::string &l : s.preload) preload += l + ":";
    if (s.cas) {
        preload += PEVNY;
        setenv("VANDROLA_CAS", std::to_string(*s.cas).c_str(), 1);
    }
    if (!preload.empty()) setenv("LD_PRELOAD", preload.c_str(), 1);
    // A preloaded library must not stop a sanitized build.
    const char *asan = std::getenv("ASAN_OPTIONS");
    std::string volby = asan ? std::string(asan) + ":" : "";
    setenv("ASAN_OPTIONS", (volby + "verify_asan_link_order=0").c_str(), 1);
    // The parent ignores SIGPIPE, and an ignored signal stays ignored across exec, so the game
    // would otherwise start with it ignored too.
    signal(SIGPIPE, SIG_DFL);
    if (s.dieta) s.dieta();
    std::vector<char *> argv;
    for (const std::string &x : s.argv) argv.push_back(const_cast<char *>(x.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

} // namespace

Proces::Proces(const Spustenie &s) {
    int a[2], b[2], c[2];
    signal(SIGPIPE, SIG_IGN); // a game that ended early must not end the test
    // With O_CLOEXEC the parent's pipe ends vanish from the child at exec, while the dup2 copies
    // on 0 to 2 survive. A child still holding the write end of its own input would never see that
    // input end.
    if (pipe2(a, O_CLOEXEC) != 0 || pipe2(b, O_CLOEXEC) != 0 || pipe2(c, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(a[0], 0);
        dup2(b[1], 1);
        dup2(c[1], 2);
        vykonaj(s);
    }
    // The child's ends must go from the parent too: while it held a write end of an output pipe,
    // reading that pipe would never reach the end.
    close(a[0]);
    close(b[1]);
    close(c[1]);
    dnu = a[1];
    von = b[0];
    chyby = c[0];
}

Proces::~Proces() {
    // dokonci sets pid to -1 once the child is reaped, so its number, which the system may reuse,
    // is not signalled here.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : {dnu, von, chyby})
        if (fd >= 0) close(fd);
}

void Proces::pis(const std::string &data) {
    size_t n = 0;
    while (dnu >= 0 && n < data.size()) {
        // A pipe may accept only part of the data, so the loop goes on from n; if the game has
        // gone, the write fails and the rest is dropped.
        ssize_t r = write(dnu, data.data() + n, data.size() - n);
        if (r <= 0) break;
        n += static_cast<size_t>(r);
    }
}

void Proces::zavri() {
    if (dnu >= 0) close(dnu);
    // Makes a second call harmless, as when a test closes the input itself and dokonci does so
    // again.
    dnu = -1;
}

namespace {

double teraz() {
    // A steady clock, so that a change of the system time cannot stretch or cut a limit.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One round of reading whatever either stream has; false when both ended.
bool citaj(int &von, int &chyby, std::string &v, std::string &c, int ms, bool pomaly = false) {
    pollfd p[2] = {{von, POLLIN, 0}, {chyby, POLLIN, 0}};
    if (von < 0 && chyby < 0) return false;
    // A timeout is not an end: it returns true and leaves the deadline to the caller. poll skips a
    // descriptor of -1, so one ended stream does not disturb the other.
    if (poll(p, 2, ms) <= 0) return true;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
        int &fd = i == 0 ? von : chyby;
        if (fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (pomaly) usleep(200);
        // In slow mode, 512 bytes per 200 microseconds cap reading at about 2.5 MB a second.
        ssize_t n = read(fd, buf, pomaly ? 512 : sizeof buf);
        if (n <= 0) {
            close(fd);
            fd = -1;
        } else {
            (i == 0 ? v : c).append(buf, static_cast<size_t>(n));
        }
    }
    return true;
}

} // namespace

bool Proces::cakaj(const std::string &text, double limit, bool v_chybach) {
    const double dokedy = teraz() + limit;
    // Searches all output kept so far before reading more, so text that arrived during an earlier
    // wait matches at once.
    while ((v_chybach ? chybovy : vystup).find(text) == std::string::npos) {
        int ms = static_cast<int>((dokedy - teraz()) * 1000);
        if (ms <= 0 || !citaj(von, chyby, vystup, chybovy, ms)) return false;
    }
    return true;
}

Skoncenie Proces::dokonci(double limit) {
    zavri();
    const double dokedy = teraz() + limit;
    Skoncenie k;
    for (;;) {
        int ms = static_cast<int>((dokedy - teraz()) * 1000);
        if (ms <= 0 || !citaj(von, chyby, vystup, chybovy, ms, pomaly)) break;
    }
    k.skoncil = von < 0 && chyby < 0;
    // Past the limit the child is killed first, since waitpid would go on waiting for one still
    // running.
    if (!k.skoncil) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    if (WIFEXITED(status)) k.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        k.signal = WTERMSIG(status);
        // A SIGKILL does not count as ending by itself, even when both streams had closed in time.
        k.skoncil = k.skoncil && k.signal != SIGKILL;
    }
    k.von = vystup;
    k.chyby = chybovy;
    return k;
}

Skoncenie spusti(const Spustenie &s, const std::string &vstup, double limit) {
    Proces p(s);
    p.pis(vstup);
    return p.dokonci(limit);
}

Skoncenie na_terminale(const Spustenie &s, double limit, const Pisar &pisar) {
    Skoncenie k;
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return k;
    const std::string meno = ptsname(m);
    int c[2];
    if (pipe2(c, O_CLOEXEC) != 0) return k;
    pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal, so on Linux the terminal opened next becomes
        // the child's; the order matters.
        setsid();
        int t = open(meno.c_str(), O_RDWR);
        if (t < 0) _exit(127);
        winsize w{};
        w.ws_row = 25;
        w.ws_col = 80;
        ioctl(t, TIOCSWINSZ, &w);
        dup2(t, 0);
        dup2(t, 1);
        dup2(c[1], 2);
        close(t);
        vykonaj(s);
    }
    close(c[1]);
    // The master side carries both directions: typing is written to von and the output is read
    // from it.
    int von = m, chyby = c[0];
    const double dokedy = teraz() + limit;
    // The terminal reads as ended (EIO) once the program and its output are gone.
    for (;;) {
        int ms = static_cast<int>((dokedy - teraz()) * 1000);
        if (ms <= 0) break;
        if (pisar) {
            // Typed as it asks for it: what it wants now, then a short wait.
            if (const std::string t = pisar(k.von); !t.empty() && von >= 0)
                if (write(von, t.data(), t.size()) < 0) break;
            // Caps the wait so pisar is asked again within about 50 ms even if the program prints
            // nothing.
            ms = std::min(ms, 50);
        }
        if (!citaj(von, chyby, k.von, k.chyby, ms)) break;
    }
    k.skoncil = von < 0 && chyby < 0;
    if (!k.skoncil) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) k.status = WEXITSTATUS(status);
    if (von >= 0) close(von);
    if (chyby >= 0) close(chyby);
    return k;
}

int pocuvaj(int &port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    // The port stays 0, which lets the system choose a free one; getsockname then tells which.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 4) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    port = ntohs(a.sin_port);
    return s;
}

std::vector<std::string> siet_v_pamati(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> v;
    for (std::string r; std::getline(f, r);) {
        const std::string meno =
            r.substr(r.rfind('/') == std::string::npos ? r.size() : r.rfind('/') + 1);
        // Compared by prefix, so "libssl.so.3" counts as "libssl". A library is usually mapped in
        // several pieces, one line each, hence the check for a name already found.
        for (const char *k : {"libssl", "libcrypto", "libcpp-httplib", "vandrola-svet"})
            if (meno.starts_with(k) && std::find(v.begin(), v.end(), k) == v.end()) v.push_back(k);
    }
    return v;
}
