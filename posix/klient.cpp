// SPDX-License-Identifier: MIT
// The shared object of the world's client: cpp-httplib and the world's
// protocol, behind the one entry the game looks up.
#include "posix/klient.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "posix/siet.h"
#include "topten/pamat.h"

extern "C" __attribute__((visibility("default"))) bool
vandrola_klient_1(const char *verzia, const std::string &url, const Sklad &zaloha,
                  const Odklad &odklad, Svet &von) {
    if (std::strcmp(verzia, VANDROLA_VERZIA) != 0) return false;
    // The local table only shows in the world's stead, never changed. A
    // request that waits is told at 2 s, then every 10 s.
    auto caka = [url](int64_t ms) {
        const int64_t s = ms / 1000;
        if (s >= 2 && (s - 2) % 10 == 0)
            std::fprintf(stderr, "vandrola: %s: waiting for the server's answer, %lld s so far\n",
                         url.c_str(), static_cast<long long>(s));
    };
    // The live game's batches from a thread of their own, a second apart,
    // on a client of their own that tells no waits: the game never waits
    // for them. The thread ends with the game's world.
    Svet sv = svet(http(url, caka), bez_ukladania(zaloha), {}, odklad, http(url), prudy(url));
    struct Pumpa {
        std::mutex m;
        std::condition_variable cv;
        bool dost = false;
        std::thread t;
        ~Pumpa() {
            {
                std::lock_guard z(m);
                dost = true;
            }
            cv.notify_all();
            if (t.joinable()) t.join();
        }
    };
    auto p = std::make_shared<Pumpa>();
    p->t = std::thread([raw = p.get(), posli = sv.posli_zive] {
        std::unique_lock z(raw->m);
        while (!raw->cv.wait_for(z, std::chrono::seconds(1), [raw] { return raw->dost; })) {
            z.unlock();
            const bool dalej = posli();
            z.lock();
            if (!dalej) break;
        }
    });
    sv.posli_zive = [p] { return !p->dost; };
    von = std::move(sv);
    return true;
}
