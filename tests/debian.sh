#!/usr/bin/env bash
# Usage: tests/debian.sh [build dir, default build-deb]
# Builds the Debian packages from a build configured for /usr with Debian's compiler flags,
# checks them with lintian, installs them with apt and uses them as a host and a block author
# would: fbdview finds the block and its English catalogue with no environment, and the
# example block builds on the installed kit and passes its tests. Then purges them, also when
# a check failed, and fails if anything of them is left. Installs into /usr: run it where
# nothing else uses the machine, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
packages=(libfbdblock1 libfbdblock-dev fbd-block-alarmdelay fbdview)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
fail() {
    echo "debian: $*" >&2
    exit 1
}

# Debian's compiler and linker flags, as dpkg-buildflags gives them to every Debian build.
cflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DFBD_WERROR=ON -DFBD_QT_MAJOR=5 "-DCMAKE_CXX_FLAGS=$cflags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags"
build=$(cd "$build" && pwd)
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

debs=()
for p in "${packages[@]}"; do
    deb=$(find "$build" -maxdepth 1 -name "${p}_*.deb")
    [ -n "$deb" ] || fail "no package $p"
    debs+=("$deb")
    echo "debian: $(basename "$deb"), $(stat -c %s "$deb") bytes"
done

# Every file of a plain install is in one of the packages.
check=$build/check
rm -rf "$check"
mkdir -p "$check/home"
DESTDIR="$check/destdir" cmake --install "$build" >/dev/null
(cd "$check/destdir" && find . ! -type d) | sort >"$check/installed"
for deb in "${debs[@]}"; do
    dpkg-deb --fsys-tarfile "$deb" | tar -t
done | sort >"$check/packaged"
missing=$(comm -23 "$check/installed" "$check/packaged")
[ -z "$missing" ] || fail "installed, but in no package:"$'\n'"$missing"

# dpkg-shlibdeps gives what links libfbdblock a dependency on it only when it knows the library.
for p in fbdview fbd-block-alarmdelay; do
    depends=$(dpkg-deb -f "$build/${p}_"*.deb Depends)
    grep -q "libfbdblock1 (>= " <<<"$depends" || fail "$p does not depend on libfbdblock1: $depends"
done

# Warnings fail too, except two without a cure here: these packages close no bug of Debian's
# archive, and CPack writes a postinst and postrm that call ldconfig for any library in
# /usr/lib (the ldconfig trigger, which lintian asks for, is in the package as well).
lintian --fail-on error,warning --display-info \
    --suppress-tags initial-upload-closes-no-bugs,maintscript-calls-ldconfig "${debs[@]}"
echo "debian: lintian found no error and no warning"

for p in "${packages[@]}"; do
    if dpkg-query -W "$p" >/dev/null 2>&1; then
        fail "$p is installed already; purge it first"
    fi
done
find /usr /etc -xdev | sort >"$check/before"

apt_get() {
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}
# What dpkg knows of ours goes again, however the script ends.
purge() {
    local known=()
    for p in "${packages[@]}"; do
        if dpkg-query -W "$p" >/dev/null 2>&1; then
            known+=("$p")
        fi
    done
    if [ ${#known[@]} -gt 0 ]; then
        apt_get purge -y "${known[@]}"
    fi
}
on_exit() {
    local status=$?
    purge || status=1
    exit "$status"
}
trap on_exit EXIT
apt_get install -y --no-install-recommends "${debs[@]}"

# Read whole before grep looks: grep -q would leave the pipe early, and pipefail make of the
# writer's broken pipe a failure.
libraries=$(ldconfig -p)
grep -q "libfbdblock\.so\.1 " <<<"$libraries" || fail "ldconfig does not know libfbdblock.so.1"

plugins=/usr/lib/$multiarch/fbd/plugins
clean_env=(env -i "HOME=$check/home" PATH=/usr/bin:/bin)
found=$("${clean_env[@]}" fbdview list)
echo "$found"
grep -q "^$plugins/libalarmdelay\.so	AlarmDelayPlugin	alarmdelay	" <<<"$found" \
    || fail "fbdview list did not find the block in $plugins"
described=$("${clean_env[@]}" fbdview --lang en describe)
echo "$described"
grep -qx "name: Alarm Delay" <<<"$described" || fail "fbdview describe found no English catalogue"
grep -qx "plugin: $plugins/libalarmdelay\.so" <<<"$described" \
    || fail "fbdview describe did not load the installed block"

# A block author's build on the installed SDK alone: find_package(FbdBlock) in /usr, the kit,
# and the tests, the conform test among them.
cmake -S examples/pulse_counter -B "$check/pulse_counter" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
grep -qx "FbdBlock_DIR:PATH=/usr/lib/$multiarch/cmake/FbdBlock" \
    "$check/pulse_counter/CMakeCache.txt" || fail "the example did not find FbdBlock in /usr"
cmake --build "$check/pulse_counter"
tests=$(ctest --test-dir "$check/pulse_counter" -N)
grep -q " pulse_counter_conform$" <<<"$tests" || fail "the example has no conform test"
ctest --test-dir "$check/pulse_counter" --output-on-failure --no-tests=error

# The removal is checked as well: nothing of the packages is left.
apt_get purge -y "${packages[@]}"
for p in "${packages[@]}"; do
    if dpkg-query -W "$p" >/dev/null 2>&1; then
        fail "dpkg still knows $p after the purge"
    fi
done
libraries=$(ldconfig -p)
if grep -q "libfbdblock" <<<"$libraries"; then
    fail "ldconfig still knows libfbdblock after the purge"
fi
find /usr /etc -xdev | sort >"$check/after"
diff "$check/before" "$check/after" >"$check/left" \
    || fail "the purge changed /usr or /etc:"$'\n'"$(cat "$check/left")"
echo "debian: installed, used and purged without a trace"
