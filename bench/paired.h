#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>

// Seconds that one call of work takes.
template<typename Work> double timed(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    std::forward<Work>(work)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a round of ours and a round of the baseline by turns, each returning the seconds it
// measured, so that both meet the same state of the machine. The counters "ours" and
// "baseline" get seconds per item, "ratio" their quotient.
template<typename Ours, typename Baseline>
void runPaired(benchmark::State &state,
               Ours ours,
               Baseline baseline,
               double oursItems = 1,
               double baselineItems = 1)
{
    double oursSeconds = 0;
    double baselineSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double oursRound = 0;
        double baselineRound = 0;
        if (oursFirst) {
            oursRound = ours();
            baselineRound = baseline();
        } else {
            baselineRound = baseline();
            oursRound = ours();
        }
        oursFirst = !oursFirst;
        oursSeconds += oursRound;
        baselineSeconds += baselineRound;
        state.SetIterationTime(oursRound + baselineRound);
    }
    const double rounds = double(state.iterations());
    state.counters["ours"] = oursSeconds / rounds / oursItems;
    state.counters["baseline"] = baselineSeconds / rounds / baselineItems;
    state.counters["ratio"] = (oursSeconds / oursItems) / (baselineSeconds / baselineItems);
}
