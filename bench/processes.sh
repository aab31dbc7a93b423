#!/usr/bin/env bash
# Whole-process comparisons, each against its floor built with the benchmarks, in turns
# (ours, floor, ours, floor, ...) and quoted as the median ratio of the pairs:
#   check --batch (100 k and 1 M lines)   / a readLine + fromJson + one-line answer loop
#   check --batch --jobs 8 (300 k lines)  / check --batch with one job
#   describe --plugin, check --set        / a bare program that loads the plug-in and prints
#                                           its identifier (what the boundary may cost: a process)
#   list                                  / a bare QCoreApplication program
#   list of 200 plug-ins, warm and cold   / the same list of one, in CPU time (user + system of
#                                           fbdview and all its children), with the CPU time of
#                                           a cold list for each plug-in
# and the peak memory of the largest process of check --batch: 5 M lines with 1 and 8 jobs,
# and one line of 1 GB through a pipe with 4 (no copy of the input is kept anywhere).
#   bench/processes.sh [RUNS]             (default 7)
# With BASELINE=path/to/another/fbdview, check --batch is also timed against that build.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
./setup.sh >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin=build-bench/bin/fbdview
plugin=build-bench/lib/fbd/plugins/libalarmdelay.so
floor=build-bench/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Lines of the three kinds a host sends: both parameters, one, and a refused filter text.
python3 - "$work" <<'PY'
import json, random, sys
random.seed(1)
def lines(n):
    for _ in range(n):
        r = random.random()
        if r < 0.5:
            yield json.dumps({"DelayTime": random.randint(-100, 20000),
                              "Filter": '{"filter_confirm":1,"filter_return":0}'}, separators=(",", ":"))
        elif r < 0.8:
            yield json.dumps({"DelayTime": random.randint(0, 14400)}, separators=(",", ":"))
        else:
            yield '{"Filter":"x"}'
for name, n in (("100k", 100000), ("300k", 300000), ("1M", 1000000)):
    with open(f"{sys.argv[1]}/{name}.jsonl", "w") as f:
        f.write("\n".join(lines(n)) + "\n")
PY

nanoseconds() { # a command line -> wall time of one run, output thrown away; no shell between
    local start end
    start=$(date +%s%N)
    eval "$1" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(( end - start ))"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() { # label, target, ours and floor (command lines)
    local label=$1 target=$2 ours=$3 base=$4 ratios=() a b
    nanoseconds "$ours" >/dev/null
    nanoseconds "$base" >/dev/null
    for _ in $(seq "$runs"); do
        a=$(nanoseconds "$ours")
        b=$(nanoseconds "$base")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
    done
    printf '%-46s %8s  (target %s)\n' "$label" "$(printf '%s\n' "${ratios[@]}" | median)" "$target"
}

echo "median ratio of $runs interleaved pairs, ours / floor"
for size in 100k 1M; do
    compare "check --batch, $size lines / floor loop" "<= 3" \
        "$bin check --batch $work/$size.jsonl --plugin $plugin" \
        "$floor/batchfloor < $work/$size.jsonl"
done
compare "check --batch --jobs 8, 300k / one job" "<= 0.25 with 8 cores" \
    "$bin check --batch $work/300k.jsonl --jobs 8 --plugin $plugin" \
    "$bin check --batch $work/300k.jsonl --plugin $plugin"
if [ -n "${BASELINE:-}" ]; then
    for jobs in 1 8; do
        compare "check --batch --jobs $jobs, 300k / baseline" "<= 1.1" \
            "$bin check --batch $work/300k.jsonl --jobs $jobs --plugin $plugin" \
            "$BASELINE check --batch $work/300k.jsonl --jobs $jobs --plugin $plugin"
    done
fi
compare "describe --plugin / load-and-print floor" "<= 1.5" \
    "$bin describe --plugin $plugin" "$floor/loadfloor $plugin"
compare "check --set / load-and-print floor" "<= 1.5" \
    "$bin check --set DelayTime=5 --plugin $plugin" "$floor/loadfloor $plugin"
compare "list / bare QCoreApplication" "<= 3" \
    "FBD_PROBE_CACHE=$work/list.json $bin list" "$floor/startfloor"

# CPU time (user + system, of the process and all the children it waited for) of one run, in
# milliseconds: what a search costs on a machine that others share, whatever runs beside it.
cpu_ms() {
    python3 - "$1" <<'PY'
import resource, subprocess, sys
def spent():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime
# What python3 itself was started through (a version shim) is not counted.
before = spent()
subprocess.run(["/bin/sh", "-c", sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(f"{1000 * (spent() - before):.3f}")
PY
}

compare_cpu() { # label, target, ours and floor (command lines); prints the median CPU time of ours
    local label=$1 target=$2 ours=$3 base=$4 ratios=() times=() a b
    cpu_ms "$ours" >/dev/null
    cpu_ms "$base" >/dev/null
    for _ in $(seq "$runs"); do
        a=$(cpu_ms "$ours")
        b=$(cpu_ms "$base")
        times+=("$a")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
    done
    printf '%-46s %8s  (target %s)\n' "$label" "$(printf '%s\n' "${ratios[@]}" | median)" "$target"
    cpu_median=$(printf '%s\n' "${times[@]}" | median)
}

# 200 copies of the block, each a plug-in of its own, against one.
mkdir "$work/one" "$work/many"
cp "$plugin" "$work/one/libblock.so"
for i in $(seq 200); do cp "$plugin" "$work/many/libblock$i.so"; done
echo "($(nproc) cores; CPU time, user + system)"
compare_cpu "warm list, 200 plug-ins / 1, CPU" "<= 2" \
    "FBD_PLUGIN_PATH=$work/many FBD_PROBE_CACHE=$work/many.json $bin list" \
    "FBD_PLUGIN_PATH=$work/one FBD_PROBE_CACHE=$work/one.json $bin list"
compare_cpu "cold list, 200 plug-ins / 1, CPU" "report" \
    "FBD_PLUGIN_PATH=$work/many FBD_PROBE_CACHE= $bin list" \
    "FBD_PLUGIN_PATH=$work/one FBD_PROBE_CACHE= $bin list"
printf '%-46s %8s  (target <= 3)\n' "cold list, CPU ms for each plug-in" \
    "$(awk -v t="$cpu_median" 'BEGIN { printf "%.2f", t / 200 }')"

peak() { # label, command line -> the largest resident size of one of its processes
    local kib
    /usr/bin/time -o "$work/peak" -f '%M' sh -c "$2" >/dev/null 2>&1 || true
    kib=$(tail -1 "$work/peak")
    printf '%-46s %5s MiB\n' "$1" "$(( kib / 1024 ))"
}
echo "peak memory of the largest process"
for jobs in 1 8; do
    peak "check --batch, 5 M lines, --jobs $jobs" \
        "yes '{\"DelayTime\":5}' | head -n 5000000 | $bin check --batch - --jobs $jobs --plugin $plugin"
done
peak "check --batch, a 1 GB line, --jobs 4" \
    "head -c 1G /dev/zero | $bin check --batch - --jobs 4 --plugin $plugin"
