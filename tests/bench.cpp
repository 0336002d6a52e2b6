// SPDX-License-Identifier: MIT
// Benchmarks: a whole game by the scripted player, and the record codec.
#include <benchmark/benchmark.h>

#include "tests/hrac.h"
#include "topten/zaznam.h"

static void hra(benchmark::State &st) {
    Adresar dir;
    long long dni = 0;
    for (auto _ : st) {
        Hra h;
        h.subor.cesta = dir.subor();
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

BENCHMARK_MAIN();
