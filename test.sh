#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite. Arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build
ctest --test-dir build --output-on-failure
