#!/usr/bin/env bash
# The benchmarks, built in Release (build-bench/). Each figure is printed with its goal and
# "ok" or "MISSED", each a ratio against a floor or a baseline measured in the same run;
# the exit status is 1 when a figure misses its goal.
#   bench/run.sh [all]             both parts below, and the time the run took
#   bench/run.sh block [FLAGS]     in process: the block against a floor block, the editor and
#                                  a cold load (Google Benchmark flags, e.g.
#                                  --benchmark_filter=create), on one core
#   bench/run.sh processes [ARGS]  whole processes against floor programs: bench/processes.sh
# BASELINE_REV=COMMIT also builds that commit's fbdview (build-bench-baseline/) and compares
# the whole processes with it.
set -euo pipefail
cd "$(dirname "$0")/.."
part=${1:-all}
[ $# -gt 0 ] && shift

block() {
    ./setup.sh >/dev/null
    cmake --preset bench >/dev/null
    cmake --build --preset bench
    # All on one core, so that ours and the floors share it.
    local pin=()
    command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")
    QT_QPA_PLATFORM=offscreen "${pin[@]}" build-bench/bench/fbdbench "$@"
}

baseline() { # a commit -> builds its fbdview and plug-in, and prints the fbdview's path
    local dir=build-bench-baseline
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    git archive "$1" | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF >/dev/null
    # Its output goes to standard error: standard output is the path.
    cmake --build "$dir/build" --target fbdview fbdview-child alarmdelay >&2
    echo "$PWD/$dir/build/bin/fbdview"
}

processes() {
    if [ -n "${BASELINE_REV:-}" ]; then
        BASELINE=$(baseline "$BASELINE_REV")
        export BASELINE
    fi
    bench/processes.sh "$@"
}

case $part in
    block) block "$@" ;;
    processes) processes "$@" ;;
    all)
        start=$(date +%s)
        status=0
        block --benchmark_color=false || status=1
        processes || status=1
        echo
        echo "bench/run.sh all: $(( ($(date +%s) - start) / 60 )) min $(( ($(date +%s) - start) % 60 )) s on $(nproc) cores, load average now $(cut -d' ' -f1-3 /proc/loadavg)"
        [ $status -eq 0 ] && echo "every figure met its goal" || echo "a figure MISSED its goal (above)"
        exit $status
        ;;
    *)
        echo "usage: $0 [all | block [FLAGS] | processes [ARGS]]" >&2
        exit 2
        ;;
esac
