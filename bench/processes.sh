#!/usr/bin/env bash
# Builds the benchmarks' floors (Release, in build-bench/) and runs the whole-process figures of
# bench/processes.py: check --batch against floor loops that make a fresh block for each line
# and reuse one, --jobs N against one job and how evenly the workers share the lines, describe
# and check --set against a bare loader, a warm and a cold search, and the peak memory of a batch.
#   bench/processes.sh [--runs N] [--large-runs N] [--only SECTIONS]   (see --help)
# With BASELINE=path/to/another/fbdview, check --batch and the cold search are also compared with
# that build (bench/run.sh builds one from a commit with BASELINE_REV=).
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench
exec python3 bench/processes.py ${BASELINE:+--baseline "$BASELINE"} "$@"
