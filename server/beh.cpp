// SPDX-License-Identifier: MIT
#include "server/beh.h"

#include <malloc.h>
#include <sys/socket.h>

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "server/api.h"

sigset_t priprav_proces() {
    // Requests allocate and free a recording's worth each; handing that back
    // to the system every time would stop every core to flush its TLB.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    // SIGTERM and SIGINT stop it, through a thread of its own.
    sigset_t signaly;
    sigemptyset(&signaly);
    sigaddset(&signaly, SIGTERM);
    sigaddset(&signaly, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signaly, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return signaly;
}

int sluz(const VolbyServera &v, Databaza d, const sigset_t &signaly_) {
    sigset_t signaly = signaly_;
    Nastavenie n;
    n.web = v.web;
    n.za_minutu = static_cast<int>(v.rychlost);
    n.platnost = v.hodiny * 3600;
    n.hlas = [](const std::string &riadok) {
        std::fprintf(stderr, "vandrola-server: %s\n", riadok.c_str());
    };
    const std::string &hostitel = v.hostitel;
    const long long port = v.port;
    httplib::Server s;
    s.set_payload_max_length(4 << 20); // a recording of the longest game the core plays
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);
    s.set_keep_alive_max_count(100000);
    s.set_tcp_nodelay(true); // an answer goes out whole, not held back for an ACK
    // A thread a connection: as many as the clients a server serves at once.
    s.new_task_queue = [] { return new httplib::ThreadPool(128); };
    // SO_REUSEADDR for a quick restart, but not the library's SO_REUSEPORT:
    // a port another server holds is a failed start, not a shared one.
    int zasuvka = -1;
    s.set_socket_options([&zasuvka](int fd) {
        int ano = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &ano, sizeof ano);
        zasuvka = fd;
    });
    api(s, d, n);
    const int p =
        port == 0
            ? s.bind_to_any_port(hostitel)
            : (s.bind_to_port(hostitel, static_cast<int>(port)) ? static_cast<int>(port) : -1);
    if (p < 0) {
        std::fprintf(stderr, "vandrola-server: %s:%lld: %s\n", hostitel.c_str(), port,
                     errno ? std::strerror(errno) : "cannot listen");
        return 1;
    }
    // The library listens with a backlog of 5, too few for clients that
    // connect at once: listen again, on the same socket, with the system's.
    if (zasuvka >= 0) ::listen(zasuvka, SOMAXCONN);
    std::fprintf(stderr, "vandrola-server: listening on %s:%d\n", hostitel.c_str(), p);
    std::thread zastav([&] {
        int sig = 0;
        sigwait(&signaly, &sig);
        s.stop();
    });
    // Tickets handed out and never played for are removed a day after they
    // expired (a late submission is told it expired, not that it is
    // unknown), at the start and then every ten minutes, a bounded batch at
    // a time: every page opened takes one, and none is kept for good.
    std::mutex m;
    std::condition_variable cv;
    bool koniec = false;
    std::thread upratovac([&] {
        std::unique_lock z(m);
        do {
            z.unlock();
            try {
                const int64_t pred = static_cast<int64_t>(std::time(nullptr)) - 24 * 3600;
                int64_t spolu = 0, r = 0;
                do {
                    r = d.uprac(pred, 10000);
                    spolu += r;
                } while (r == 10000);
                if (spolu > 0) n.hlas("removed " + std::to_string(spolu) + " expired tickets");
            } catch (const Vypadok &e) {
                n.hlas(std::string("expired tickets left for now: ") + e.what());
            }
            z.lock();
        } while (!cv.wait_for(z, std::chrono::minutes(10), [&] { return koniec; }));
    });
    const bool ok = s.listen_after_bind();
    if (!ok) pthread_kill(zastav.native_handle(), SIGTERM); // ends the waiting thread
    zastav.join();
    {
        std::lock_guard z(m);
        koniec = true;
    }
    cv.notify_all();
    upratovac.join();
    if (!ok) {
        std::fprintf(stderr, "vandrola-server: %s:%d: stopped serving\n", hostitel.c_str(), p);
        return 1;
    }
    return 0;
}
