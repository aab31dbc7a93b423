#!/usr/bin/env bash
# Installs the Debian packages this project needs, by purpose; each purpose includes those
# before it:
#   ./setup.sh build   building, and running fbdview and the pictures (./run.sh)
#   ./setup.sh test    the test suite on Qt 5 and Qt 6, with X servers (./test.sh)
#   ./setup.sh ci      CI's own tools (.ci/run): clang-format and clazy, valgrind, clang's
#                      fuzzer and sanitizer runtime, libclang and Qt's documentation for the
#                      Qt API audit, lintian for the Debian packages, and GNU time for the
#                      benchmarks' memory peaks
#   ./setup.sh         the same as ci: everything, as the benchmarks' scripts want it
# Safe to run again: only missing packages are installed. Another apt or dpkg, such as an
# automatic upgrade on a fresh machine, is waited for (10 minutes at most), not failed on.
set -euo pipefail

purpose=${1:-ci}
build=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools qttranslations5-l10n
    fonts-wqy-microhei
)
test=(
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    qt6-translations-l10n qmake6
    xvfb xauth xdotool python3 libbenchmark-dev
)
ci=(
    clang-format clazy valgrind clang libclang-rt-14-dev
    llvm-14 python3-clang-14 libclang-common-14-dev qtbase5-doc-html
    dpkg-dev file lintian time
)
case $purpose in
    build) packages=("${build[@]}") ;;
    test) packages=("${build[@]}" "${test[@]}") ;;
    ci) packages=("${build[@]}" "${test[@]}" "${ci[@]}") ;;
    *)
        echo "usage: $0 [build|test|ci]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages for $purpose present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
lock_timeout=600
apt_get() {
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$lock_timeout "$@"
}

echo "setup: installing for $purpose: ${missing[*]}"
# apt-get update takes the lock of the package lists, which DPkg::Lock::Timeout does not wait
# for: it is tried again while another apt holds it.
waited=0
until errors=$(apt_get update 2>&1 >/dev/null); do
    if ! grep -q "Could not get lock\|Unable to lock" <<<"$errors" || [ $waited -ge $lock_timeout ]; then
        echo "$errors" >&2
        exit 1
    fi
    echo "setup: another apt holds the package lists; waiting"
    sleep 10
    waited=$((waited + 10))
done
apt_get install -y --no-install-recommends "${missing[@]}"
