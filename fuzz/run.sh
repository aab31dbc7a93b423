#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from the committed seeds,
# then replays the whole corpus once more with leak detection.
#   fuzz/run.sh [BUILD_DIR] [SECONDS] [extra libFuzzer flags...]
# New inputs go to a scratch corpus in the build tree, never into fuzz/corpus; a failing input
# is written to BUILD_DIR/fuzz/artifacts-<what>/.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build-fuzz}" && pwd)"
seconds="${2:-60}"
shift $(($# < 2 ? $# : 2))

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$source_dir/tests/sanitizers/lsan.supp"
# clang 14 names libstdc++ (for libFuzzer) ahead of the shared sanitizer runtime; libstdc++
# intercepts nothing, so the runtime's load order check does not apply.
common="verify_asan_link_order=0:check_initialization_order=1:strict_init_order=1"
# Fuzzing runs without leak checks: Qt is built without frame pointers, so only the slow
# unwinder gives the stacks that the suppressions need, at a twentieth of the speed.
fuzzing="$common:detect_leaks=0"
# The replay checks every input of the corpus for leaks, with complete stacks.
replay="$common:detect_leaks=1:fast_unwind_on_malloc=0"

# One target: fuzz it, then replay its corpus. Prints what it did; fails when either fails.
fuzz_target() {
    local target=$1 name what scratch artifacts max_len dict=()
    shift
    name="$(basename "$target")"
    what="${name#fuzz_}"
    scratch="$build_dir/fuzz/corpus-$what"
    artifacts="$build_dir/fuzz/artifacts-$what/"
    mkdir -p "$scratch" "$artifacts"
    [ -f "$source_dir/fuzz/$what.dict" ] && dict=(-dict="$source_dir/fuzz/$what.dict")
    # Texts must be long enough to nest and repeat; a write sequence gains nothing past 1 KiB.
    max_len=1024
    [ "$what" = filtersettings ] && max_len=8192

    echo "== $name: fuzzing for ${seconds}s"
    if ! ASAN_OPTIONS="$fuzzing" "$target" -max_total_time="$seconds" -print_final_stats=1 \
            -detect_leaks=0 -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" \
            -artifact_prefix="$artifacts" "${dict[@]}" "$@" "$scratch" "$source_dir/fuzz/corpus/$what"; then
        echo "== $name FAILED, reproducer in $artifacts"
        return 1
    fi

    echo "== $name: replaying $(ls "$scratch" "$source_dir/fuzz/corpus/$what" | wc -l) inputs with leak detection"
    if ! ASAN_OPTIONS="$replay" "$target" -runs=0 -detect_leaks=1 -timeout=60 \
            -artifact_prefix="$artifacts" "$scratch" "$source_dir/fuzz/corpus/$what"; then
        echo "== $name FAILED (leak), reproducer in $artifacts"
        return 1
    fi
}

# Each target runs on one core, so as many run at once as there are cores. Each one's output
# is kept apart and printed whole, in the targets' order, when all have ended.
targets=()
for target in "$build_dir"/fuzz/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] && targets+=("$target")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz target in $build_dir/fuzz" >&2; exit 1; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
running=0
for i in "${!targets[@]}"; do
    if [ "$running" -ge "$(nproc)" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    (if fuzz_target "${targets[$i]}" "$@" >"$logs/$i" 2>&1; then touch "$logs/$i.passed"; fi) &
    running=$((running + 1))
done
wait
status=0
for i in "${!targets[@]}"; do
    cat "$logs/$i"
    [ -f "$logs/$i.passed" ] || status=1
done
exit $status
