#!/usr/bin/env bash
# Usage: tests/fuzzrun.sh <scratch dir>
# fuzz/run.sh on stand-in targets: it runs them side by side, so its exit status and its
# output must still account for each one. A target that fails as it fuzzes or as its corpus
# is replayed fails the run, the others' output is all there, and a build without targets
# is an error, never a pass.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=${1:?usage: $0 <scratch dir>}
fail() {
    echo "fuzzrun: $*" >&2
    exit 1
}

# A stand-in target: prints its name, and exits with the given status when it fuzzes and
# when it replays (libFuzzer is told -runs=0 then).
target() {
    local dir=$1 name=$2 fuzzing=$3 replaying=$4
    mkdir -p "$dir/fuzz"
    cat >"$dir/fuzz/fuzz_$name" <<SCRIPT
#!/bin/sh
for argument; do
    if [ "\$argument" = -runs=0 ]; then echo "$name replayed"; exit $replaying; fi
done
echo "$name fuzzed"
exit $fuzzing
SCRIPT
    chmod +x "$dir/fuzz/fuzz_$name"
}

# Runs fuzz/run.sh on a build folder; sets output and status.
run() {
    status=0
    output=$(fuzz/run.sh "$1" 1 2>&1) || status=$?
}

rm -rf "$scratch"
target "$scratch/passing" first 0 0
target "$scratch/passing" second 0 0
target "$scratch/passing" third 0 0
run "$scratch/passing"
[ "$status" -eq 0 ] || fail "three passing targets gave exit $status: $output"
for name in first second third; do
    grep -q "^$name replayed$" <<<"$output" || fail "no replay of $name in: $output"
done

for failing in "fuzzing 1 0" "replaying 0 1"; do
    set -- $failing
    dir="$scratch/$1"
    target "$dir" first 0 0
    target "$dir" second "$2" "$3"
    target "$dir" third 0 0
    run "$dir"
    [ "$status" -eq 1 ] || fail "a target failing as it was $1 gave exit $status: $output"
    grep -q "^== fuzz_second FAILED" <<<"$output" || fail "the failure is not named: $output"
    for name in first third; do
        grep -q "^$name replayed$" <<<"$output" || fail "no replay of $name in: $output"
    done
done

mkdir -p "$scratch/empty/fuzz"
run "$scratch/empty"
[ "$status" -ne 0 ] || fail "a build without fuzz targets passed: $output"
echo "fuzzrun: the exit status and the output account for every target"
