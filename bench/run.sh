#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and prints each figure against its baseline,
# measured in the same run, as a ratio table. Exit status 1 when a figure misses its target.
#   bench/run.sh [Google Benchmark flags, e.g. --benchmark_filter=create]
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench
# All on one core, so that ours and the baselines share it.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")
QT_QPA_PLATFORM=offscreen "${pin[@]}" build-bench/bench/fbdbench "$@"
