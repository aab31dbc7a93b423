#!/usr/bin/env bash
# Installs what building and running need, builds, and runs fbdview on the built plug-in.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
# With arguments, they go to fbdview; without, it describes the block and pictures it.
if [ $# -gt 0 ]; then
    exec build/bin/fbdview "$@"
fi
build/bin/fbdview describe
build/bin/fbdview render --out build/pictures
echo "run.sh: the icon and the dialogs, as pictures, are in build/pictures/"
