// SPDX-License-Identifier: MIT
// Benchmarks: a whole game by the scripted player, and the record codec.
#include <benchmark/benchmark.h>

#include "nahravka/nahravka.h"
#include "posix/tabulka.h"
#include "tests/spolocne/hrac.h"
#include "tests/spolocne/proces.h"
#include "topten/zaznam.h"

static void hra(benchmark::State &st) {
    Adresar dir;
    Subor subor;
    subor.cesta = dir.subor();
    long long dni = 0;
    for (auto _ : st) {
        Hra h;
        h.sklad = suborovy(subor);
        Terminal t;
        t.hrac = [&h](const std::string &von) { return rozumny(h, von); };
        pripoj(h.k, t);
        h.hodinky = [] { return 1009LL; };
        hraj(h);
        dni += h.s.den;
        benchmark::DoNotOptimize(t.von.data());
    }
    st.counters["days"] =
        benchmark::Counter(static_cast<double>(dni), benchmark::Counter::kAvgIterations);
    st.counters["per_day"] = benchmark::Counter(
        static_cast<double>(dni), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(hra)->Unit(benchmark::kMicrosecond);

static void kodek(benchmark::State &st) {
    Tabulka t = z_obrazu({});
    t.meno[0] = "\x95udov\xA1t \xE6t";
    t.penazi[0] = -70000;
    for (auto _ : st) {
        std::string data = obraz(t);
        Tabulka spat = z_obrazu(data);
        benchmark::DoNotOptimize(spat.penazi[0]);
    }
}
BENCHMARK(kodek);

// The verification core: the scripted player's whole game replayed from its
// seed and input in memory, as the score server checks a recording.
static void overenie(benchmark::State &st) {
    static const Zaznamenana z = zaznamenaj(stara_tabulka());
    for (auto _ : st) {
        Overenie o = over(SEED, z.vstup);
        benchmark::DoNotOptimize(o.dni);
    }
    st.counters["replays"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(overenie)->Unit(benchmark::kMicrosecond);

// The same game verified as it is played, a read at a time, each going on
// from where the one before left the core: compare with `overenie`.
static void ziva_hra(benchmark::State &st) {
    static const Zaznamenana z = zaznamenaj(stara_tabulka());
    int64_t davok = 0;
    for (auto _ : st) {
        Postup p;
        davok = 0;
        for (size_t po = 0; po < z.vstup.size(); ++davok) {
            po = z.vstup.find('\n', po) + 1;
            Overenie o = over(SEED, std::string_view(z.vstup.data(), po), p);
            benchmark::DoNotOptimize(o.dni);
        }
    }
    st.counters["batches"] = static_cast<double>(davok);
}
BENCHMARK(ziva_hra)->Unit(benchmark::kMicrosecond);

// The built program as a process: a whole game against starting and ending
// at once on closed input. A whole game should cost little more.
static void program(benchmark::State &st, bool cela) {
    static const Zaznamenana z = zaznamenaj(stara_tabulka());
    Adresar dir;
    for (auto _ : st) {
        zapis_subor(dir.subor(), stara_tabulka());
        Spustenie s;
        s.argv = {PROGRAM, "--seed", std::to_string(SEED)};
        s.adresar = dir.cesta;
        Skoncenie k = spusti(s, cela ? z.vstup : "");
        if (k.status != 0) st.SkipWithError("the game failed");
    }
}
BENCHMARK_CAPTURE(program, cela_hra, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(program, prazdna, false)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
