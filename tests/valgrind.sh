#!/usr/bin/env bash
# Runs the plug-in loading and editing tests under valgrind's memcheck and prints, for each,
# the errors and the bytes definitely lost. Fails on any error, any definite loss outside
# the Qt leaks named in tests/sanitizers/valgrind.supp, or a failing test.
#   tests/valgrind.sh [BUILD_DIR] [TEST...]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
shift $(($# > 0 ? 1 : 0))
tests=("$@")
[ ${#tests[@]} -gt 0 ] || tests=(tst_pluginloading tst_pluginunload tst_editparam tst_editwithoutwidgets tst_dialogs)

if ! command -v valgrind >/dev/null; then
    # Outside CI a missing valgrind is a skip that says so; in CI it is a failure.
    echo "valgrind.sh: SKIP: valgrind is not installed (./setup.sh ci installs it)"
    [ "${CI:-}" != true ] || exit 1
    exit 0
fi
for test in "${tests[@]}"; do
    [ -x "$build_dir/tests/$test" ] || { echo "valgrind.sh: no $build_dir/tests/$test: build it first" >&2; exit 1; }
done

logs="$build_dir/valgrind"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
# The tests run side by side, each its own valgrind, and are reported in the order given.
pids=()
for test in "${tests[@]}"; do
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
        --errors-for-leak-kinds=definite --num-callers=40 --error-exitcode=99 \
        --suppressions="$source_dir/tests/sanitizers/valgrind.supp" --log-file="$logs/$test.log" \
        "$build_dir/tests/$test" >"$logs/$test.out" 2>&1 &
    pids+=($!)
done
status=0
printf '%-24s %8s %16s %18s  %s\n' test errors "definitely lost" "suppressed (Qt)" result
for i in "${!tests[@]}"; do
    test=${tests[$i]}
    log="$logs/$test.log"
    result=passed
    wait "${pids[$i]}" || result="FAILED (exit $?)"
    errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9,]*\) errors.*/\1/p' "$log" | tail -n 1)
    lost=$(sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$log" | tail -n 1)
    suppressed=$(sed -n 's/.*suppressed: \([0-9,]*\) bytes.*/\1/p' "$log" | tail -n 1)
    printf '%-24s %8s %10s bytes %12s bytes  %s\n' "$test" "${errors:-?}" "${lost:-0}" \
        "${suppressed:-0}" "$result"
    [ "$result" = passed ] || status=1
done
echo "logs in $logs"
exit $status
