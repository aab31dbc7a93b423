#!/usr/bin/env bash
# Builds the soak (Release, in build-bench/) and runs it: 1,000 load cycles of the plug-in, then
# fbdview check --batch over 100,000 mixed lines, each with resident memory watched.
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench
export QT_QPA_PLATFORM=offscreen
build-bench/bench/fbdsoak "$@"
build-bench/bench/fbdsoak --batch build-bench/bin/fbdview
