/*
 * Collects the medians while the benchmarks run and afterwards sets them against their targets.
 * ReportRuns receives the results in batches and files each median under its benchmark's name;
 * printTable looks the names up, so it has to come after the run.
 */
#include "ratioreporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run> &reports)
{
    ConsoleReporter::ReportRuns(reports);
    // Single repetitions, means and deviations are passed over, so a benchmark without repetitions
    // has no entry here.
    for (const Run &run : reports) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
            && !run.error_occurred)
            m_medians[run.run_name.function_name] = run;
    }
}

bool RatioReporter::printTable(const std::vector<Comparison> &comparisons) const
{
    bool allMet = true;
    std::printf("\n%-46s %12s %12s %7s %8s\n",
                "figure (median of the repetitions)",
                "ours",
                "baseline",
                "ratio",
                "target");
    for (const Comparison &c : comparisons) {
        const auto run = m_medians.find(c.benchmark);
        // A missing figure counts as a miss, so a filtered run cannot pass by leaving benchmarks
        // out.
        if (run == m_medians.end() || !run->second.counters.count("ratio")) {
            std::printf("%-46s %12s %12s %7s %8s  not measured\n",
                        c.figure.c_str(),
                        "-",
                        "-",
                        "-",
                        "-");
            allMet = false;
            continue;
        }
        const benchmark::UserCounters &counters = run->second.counters;
        const double ours = counters.at("ours").value;
        const double baseline = counters.at("baseline").value;
        const double ratio = counters.at("ratio").value;
        // With a target of 1.10, a ratio of 1.08 is ok and 1.12 is missed; a target of 0 is met by
        // any ratio.
        const bool met = c.target <= 0 || ratio <= c.target;
        allMet = allMet && met;
        // Seconds are shown as microseconds: 0.0000025 prints as 2.5us.
        const double scale = c.unit == "s" ? 1e6 : 1;
        const char *unit = c.unit == "s" ? "us" : c.unit == "B" ? " B" : "  ";
        char target[16] = "report";
        if (c.target > 0)
            std::snprintf(target, sizeof target, "<= %.2f", c.target);
        std::printf("%-46s %10.4g%s %10.4g%s %7.3f %8s  %s\n",
                    c.figure.c_str(),
                    ours * scale,
                    unit,
                    baseline * scale,
                    unit,
                    ratio,
                    target,
                    c.target <= 0 ? ""
                    : met         ? "ok"
                                  : "MISSED");
    }
    return allMet;
}
