#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// One line of the ratio table: a benchmark whose counters "ours" and "baseline" hold the two
// figures, measured in the same run, and "ratio" their quotient.
struct Comparison
{
    std::string figure;
    std::string benchmark;
    // "s" when the figures are seconds per item, "B" when they are bytes, "x" when they are
    // ratios themselves.
    std::string unit;
    // The ratio must not exceed it; zero when the ratio is only reported.
    double target = 0;
};

// Shows Google Benchmark's usual console output and keeps each benchmark's medians over
// its repetitions, from which it prints the ratio table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override;

    // Prints the table; returns false if a figure misses its target or was not measured.
    bool printTable(const std::vector<Comparison> &comparisons) const;

private:
    std::map<std::string, Run> m_medians;
};
