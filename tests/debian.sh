#!/usr/bin/env bash
# Usage: tests/debian.sh [build dir, default build-deb]
# Builds the Debian packages from a build configured for /usr with Debian's compiler flags,
# checks them with lintian, installs them with apt and uses them as a block author and a host
# would: libfbdblock-dev on its own (with what it depends on, without the block) builds the
# example block from its documentation folder with CMake and with qmake, and both pass the
# strict conform check; then, with the block installed, fbdview finds it and its English
# catalogue with no environment. Then purges them, also when a check failed, and fails if a
# file the packages owned is left, or anything in their folders. Installs into /usr: run it
# where nothing else of ours is installed, as CI does.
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

# The plug-in's loading test, built beside the packages, checks the installed block below.
cmake -S . -B "$build/loadingtest" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBD_QT_MAJOR=5 \
    -DFBD_WERROR=ON >/dev/null
cmake --build "$build/loadingtest" --target tst_pluginloading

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
clean_env=(env -i "HOME=$check/home" PATH=/usr/bin:/bin)

apt_get() {
    # Another apt or dpkg, such as an automatic upgrade, may hold the lock for a while.
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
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
deb_of() {
    find "$build" -maxdepth 1 -name "${1}_*.deb"
}
installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The SDK on its own, as a block author installs it: the -dev package with what it depends
# on, without any block.
apt_get install -y --no-install-recommends "$(deb_of libfbdblock-dev)" "$(deb_of libfbdblock1)" \
    "$(deb_of fbdview)"
! installed fbd-block-alarmdelay || fail "fbd-block-alarmdelay came with libfbdblock-dev"

# Read whole before grep looks: grep -q would leave the pipe early, and pipefail make of the
# writer's broken pipe a failure.
libraries=$(ldconfig -p)
grep -q "libfbdblock\.so\.1 " <<<"$libraries" || fail "ldconfig does not know libfbdblock.so.1"

# A block author's build of the example from the -dev package's documentation, on the
# installed SDK alone: find_package(FbdBlock) in /usr, the kit, and the tests, the conform test
# among them.
doc=/usr/share/doc/libfbdblock-dev
[ -f "$doc/writing-a-block.md" ] || fail "libfbdblock-dev has no $doc/writing-a-block.md"
[ -f "$doc/examples/pulse_counter/CMakeLists.txt" ] || fail "libfbdblock-dev has no example block"
example=$check/pulse_counter-src
cp -r "$doc/examples/pulse_counter" "$example"
cmake -S "$example" -B "$check/pulse_counter" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
grep -qx "FbdBlock_DIR:PATH=/usr/lib/$multiarch/cmake/FbdBlock" \
    "$check/pulse_counter/CMakeCache.txt" || fail "the example did not find FbdBlock in /usr"
cmake --build "$check/pulse_counter"
tests=$(ctest --test-dir "$check/pulse_counter" -N)
grep -q " pulse_counter_conform$" <<<"$tests" || fail "the example has no conform test"
ctest --test-dir "$check/pulse_counter" --output-on-failure --no-tests=error

# The same example with qmake and the installed fbdblock.prf, checked as strictly. The
# package's file in Qt's own mkspecs/features/ lets qmake find it without QMAKEFEATURES.
features=/usr/lib/$multiarch/fbd/qmake
[ -f "$features/fbdblock.prf" ] || fail "libfbdblock-dev has no $features/fbdblock.prf"
qmake5=$(command -v qmake) && [[ $("$qmake5" -query QT_VERSION) == 5.* ]] ||
    fail "no qmake of Qt 5 in PATH (qmake -query QT_VERSION)"
[ -f "$("$qmake5" -query QT_HOST_DATA)/mkspecs/features/fbdblock.prf" ] ||
    fail "libfbdblock-dev puts no fbdblock.prf where Qt 5's qmake looks for features"
mkdir -p "$check/pulse_counter-qmake"
(cd "$check/pulse_counter-qmake" && env -u QMAKEFEATURES "$qmake5" "$example/pulse_counter.pro" &&
    make -s)
"${clean_env[@]}" fbdview conform --strict "$check/pulse_counter-qmake/lib/$multiarch/fbd/plugins/libpulse_counter.so" \
    || fail "the qmake build of the example did not pass conform --strict"

# A host's: the block installed too, fbdview finds it and its catalogue with no environment.
apt_get install -y --no-install-recommends "$(deb_of fbd-block-alarmdelay)"
plugins=/usr/lib/$multiarch/fbd/plugins
found=$("${clean_env[@]}" fbdview list)
echo "$found"
grep -q "^$plugins/libalarmdelay\.so	AlarmDelayPlugin	alarmdelay	" <<<"$found" \
    || fail "fbdview list did not find the block in $plugins"
described=$("${clean_env[@]}" fbdview --lang en describe)
echo "$described"
grep -qx "name: Alarm Delay" <<<"$described" || fail "fbdview describe found no English catalogue"
grep -qx "plugin: $plugins/libalarmdelay\.so" <<<"$described" \
    || fail "fbdview describe did not load the installed block"
# The packaged plug-in as Qt made it: the whole metadata record, meta-object and resources.
"${clean_env[@]}" FBD_TEST_PLUGIN="$plugins/libalarmdelay.so" QT_QPA_PLATFORM=offscreen \
    "$build/loadingtest/tests/tst_pluginloading" ||
    fail "the packaged plug-in's metadata, meta-object or resources are not as Qt made them"

# The removal is checked as well: every file the packages owned is gone, and nothing is left
# in the folders that are theirs alone. Only what dpkg says is ours is looked at, so that
# anything else installed meanwhile does not count.
: >"$check/owned"
for p in "${packages[@]}"; do
    dpkg -L "$p" >>"$check/owned"
done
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
left=()
while IFS= read -r path; do
    # Folders such as /usr/lib/<multiarch> are shared with other packages; files are ours.
    if [ -e "$path" ] && [ ! -d "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <"$check/owned"
ours=(/usr/lib/"$multiarch"/fbd /usr/lib/"$multiarch"/cmake/FbdBlock /usr/include/fbd
    /usr/share/fbd /usr/libexec/fbdview)
for p in "${packages[@]}"; do
    ours+=("/usr/share/doc/$p")
done
for dir in "${ours[@]}"; do
    if [ -e "$dir" ]; then
        left+=("$dir")
    fi
done
[ ${#left[@]} -eq 0 ] || fail "the purge left:"$'\n'"$(printf '%s\n' "${left[@]}")"
echo "debian: installed, used and purged; none of the $(wc -l <"$check/owned") paths the packages owned is left"
