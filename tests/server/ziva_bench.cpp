// SPDX-License-Identifier: MIT
// A live game's cost to the server's replay core: a journey of 148 days
// sent a read a batch (705 batches) and then submitted, against the same
// journey submitted whole, on the memory database.
#include <benchmark/benchmark.h>

#include <chrono>

#include "server/podanie.h"
#include "server/zive.h"
#include "tests/spolocne/hrac.h"

static void ziva_cez_server(benchmark::State &st) {
    // Static, so the game is played and recorded once even when the library calls this function
    // again to settle the iteration count.
    static const Nahrata hra = nahraj_hru(2);
    const std::string h = hra_nahravky(*precitaj(hra.nahravka).n);
    // Seconds inside the core, this iteration, less what timing it costs.
    using hodiny = std::chrono::steady_clock;
    double jadro = 0, meranie = 0;
    // The mean of 100000 empty clock pairs is what one timing adds; it is taken off every timed
    // call, which matters with hundreds of short ones.
    for (int i = 0; i < 100000; ++i) {
        const auto od = hodiny::now();
        meranie += std::chrono::duration<double>(hodiny::now() - od).count();
    }
    meranie /= 100000;
    // Passes its arguments straight to over and adds the time to jadro, so both paths are measured
    // alike and jadro must be zeroed before each.
    const Overovac meria = [&](long long seed, std::string_view v, Postup &p, const Jazyk &j) {
        const auto od = hodiny::now();
        Overenie o = over(seed, v, p, j);
        jadro += std::chrono::duration<double>(hodiny::now() - od).count() - meranie;
        return o;
    };
    const int64_t teraz = 1800000000;
    double zivo = 0, naraz = 0;
    int64_t davok = 0;
    for (auto _ : st) {
        const std::shared_ptr<Databaza> pdb = pamat();
        const Databaza &db = *pdb;
        Listok l = novy_listok(db, teraz, 3600);
        l.id = std::string(32, 'a');
        // Must equal the seed given to nahraj_hru, as the recording is replayed against this
        // ticket.
        l.seed = 2;
        db.novy_listok(l);
        Listok cely = l;
        cely.id = std::string(32, 'b');
        db.novy_listok(cely);
        Overene overene;
        jadro = 0;
        davok = 0;
        for (size_t po = 0; po < h.size(); ++davok) {
            // The first batch is all that precedes the first "v " line, each later one a single
            // line. The text must end in a newline: npos + 1 wraps to 0 and would restart the
            // loop.
            const size_t dalej = davok == 0 ? h.find("\nv ") + 1 : h.find('\n', po) + 1;
            pripis(db, l.id, static_cast<int64_t>(po), h.substr(po, dalej - po), teraz, meria, "a",
                   0, overene);
            po = dalej;
        }
        // The state built up by the batches is moved into the submission; without it the run
        // counts as failed.
        std::optional<Overene::Hra> g = overene.vezmi(l.id);
        if (!g || podaj(db, l.id, hra.nahravka, teraz, meria, std::move(g->p)).kod != 201)
            st.SkipWithError("the live game was not ranked");
        zivo += jadro;
        jadro = 0;
        if (podaj(db, cely.id, hra.nahravka, teraz, meria).kod != 201)
            st.SkipWithError("the whole game was not ranked");
        naraz += jadro;
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["batches"] = static_cast<double>(davok);
    st.counters["live_core_us"] = zivo / n * 1e6;
    st.counters["whole_core_us"] = naraz / n * 1e6;
    st.counters["ratio"] = naraz > 0 ? zivo / naraz : 0;
}
BENCHMARK(ziva_cez_server)->Unit(benchmark::kMillisecond);
