#!/usr/bin/env bash
# editwindow.sh FBDVIEW PLUGIN PARAM TITLE EXIT EXPECTED KEY...
# Runs "fbdview edit PARAM --set DelayTime=300" on a real X display (run it under xvfb-run),
# presses the keys in the window titled TITLE as a user would, and compares the exit code
# and the JSON that fbdview prints once the window has closed.
set -euo pipefail
fbdview=$1 plugin=$2 param=$3 title=$4 expected_exit=$5 expected=$6
shift 6

out=$(mktemp)
trap 'rm -f "$out"' EXIT
unset QT_QPA_PLATFORM
# A window that never shows or never closes fails the test instead of hanging it.
timeout 60 "$fbdview" edit $param --plugin "$plugin" --set DelayTime=300 >"$out" &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1)
# A window is found a moment before the server lets it take the focus; slow builds see it.
for _ in $(seq 100); do
    if xdotool windowfocus --sync "$window" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
xdotool key --delay 50 "$@"

status=0
wait "$pid" || status=$?
actual=$(cat "$out")
if [ "$status" != "$expected_exit" ] || [ "$actual" != "$expected" ]; then
    echo "exit $status, expected $expected_exit" >&2
    echo "printed:  $actual" >&2
    echo "expected: $expected" >&2
    exit 1
fi
