#!/usr/bin/env bash
# Sets up the machine, builds, and runs fbdview on the built plug-in.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/tools/fbdview/fbdview "$@"
