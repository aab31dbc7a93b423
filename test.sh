#!/usr/bin/env bash
# Installs what the tests need too, builds, and runs the whole test suite, the tests side by
# side. Arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
