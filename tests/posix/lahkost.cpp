// SPDX-License-Identifier: MIT
// A benchmark, not a test: what a game's start costs, each run a whole
// process on closed input (it shows its intro and ends at its first read),
// programs taken in turns so that the machine's drift falls on all alike.
//
//   vandrola_lahkost N PROGRAM... [-- ARGS...]
//
// For each program: the median, lowest and highest wall time from fork to
// its end, and its peak memory (the kernel's maxrss); then each median
// against the first program's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Meranie {
    double ms = 0;
    long kib = 0;
};

Meranie spusti(const std::string &program, const std::vector<std::string> &argumenty) {
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : argumenty) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const auto od = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int nic = open("/dev/null", O_RDWR);
        dup2(nic, 0);
        dup2(nic, 1);
        dup2(nic, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const auto po = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "vandrola_lahkost: %s did not run\n", program.c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(po - od).count(), ru.ru_maxrss};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vandrola_lahkost N PROGRAM... [-- ARGS...]\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    std::vector<std::string> programy, argumenty;
    int i = 2;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) programy.push_back(argv[i]);
    for (++i; i < argc; ++i) argumenty.push_back(argv[i]);
    if (n < 1 || programy.empty()) {
        std::fprintf(stderr, "usage: vandrola_lahkost N PROGRAM... [-- ARGS...]\n");
        return 2;
    }
    std::vector<std::vector<Meranie>> m(programy.size());
    for (int k = 0; k < n; ++k)
        for (size_t j = 0; j < programy.size(); ++j) {
            const size_t p = (j + static_cast<size_t>(k)) % programy.size(); // in turns
            m[p].push_back(spusti(programy[p], argumenty));
        }
    double prvy = 0;
    for (size_t p = 0; p < programy.size(); ++p) {
        std::vector<double> ms, kib;
        for (const Meranie &x : m[p]) {
            ms.push_back(x.ms);
            kib.push_back(static_cast<double>(x.kib));
        }
        const double med = median(ms);
        if (p == 0) prvy = med;
        std::printf("%s: start median %.2f ms (%.2f-%.2f), peak memory median %.0f KiB (%.0f-%.0f)"
                    ", %.2f times the first\n",
                    programy[p].c_str(), med, *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()), median(kib),
                    *std::min_element(kib.begin(), kib.end()),
                    *std::max_element(kib.begin(), kib.end()), med / prvy);
    }
    return 0;
}
