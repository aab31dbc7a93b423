#!/usr/bin/env bash
# Usage: tests/codestyle.sh <build dir>
# Fails when a C++ file of the project differs from what clang-format makes of it, or when
# clazy (level 1) finds anything in the project's own code. The build dir must have been
# configured, so that its compile_commands.json exists.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 <build dir>}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "codestyle: ${#sources[@]} files formatted as .clang-format says"

# The files the build compiles, without what moc, uic and rcc wrote. clazy reads a copy of the
# build's commands without its precompiled headers, which GCC made and clang cannot read.
database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
python3 -c '
import json, re, sys
entries = json.load(open(sys.argv[1]))
for entry in entries:
    entry["command"] = re.sub(r" -Winvalid-pch| -include \S*cmake_pch\.hxx", "", entry["command"])
json.dump(entries, open(sys.argv[2] + "/compile_commands.json", "w"))
with open(sys.argv[2] + "/files", "w") as files:
    for entry in entries:
        if "_autogen" not in entry["file"] and "/qrc_" not in entry["file"]:
            print(entry["file"], file=files)
' "$build/compile_commands.json" "$database"
mapfile -t compiled <"$database/files"
log=$database/clazy.log
status=0
printf '%s\n' "${compiled[@]}" \
    | xargs -P "$(nproc)" -n 4 clazy-standalone -p "$database" --checks=level0,level1 >"$log" 2>&1 \
    || status=$?
if [ "$status" -ne 0 ] || grep -qE 'warning:|error:' "$log"; then
    grep -E 'warning:|error:' "$log" | sort -u || cat "$log"
    echo "codestyle: clazy found the above (exit $status)" >&2
    exit 1
fi
echo "codestyle: clazy level 1 found nothing in ${#compiled[@]} files"
