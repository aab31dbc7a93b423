#!/usr/bin/env bash
# The block built as a host team builds it with its own toolchain, as far as this machine can
# show it without Qt 5.9:
#   - the block-only build on Qt 5 as C++11 with Qt 5.9's CMake API (no versionless targets
#     or functions), installed, and on Qt 6;
#   - the block-only build with a multi-config generator (Ninja Multi-Config), laid out as
#     installed with no Release/ folder, the plug-in finding the library;
#   - the whole tree with an absolute CMAKE_INSTALL_LIBDIR (<prefix>/lib64), installed, and the
#     installed fbdview finding the block;
#   - the block built against a host's own framework library of another name, and loaded by
#     a host linked to that library;
#   - the qmake project with the qmake of Qt 5 and of Qt 6, the plug-in's loading tests run
#     on the Qt 5 result;
#   - the plug-in's metadata, meta-object and resources checked whole in each build and
#     install above that links our framework, on Qt 5 and Qt 6;
#   - the audit of the Qt API the product code uses, which fails on anything newer than 5.9,
#     and docs/qt-versions.md, which must be what the audit says.
# Usage: tests/hosttoolchain.sh [FOLDER]   (the builds go into FOLDER, default build-hosttoolchain)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build-hosttoolchain}")
rm -rf "$out"
mkdir -p "$out"
jobs=$(nproc)
qt59_api=(-DQT_NO_CREATE_VERSIONLESS_TARGETS=ON -DQT_NO_CREATE_VERSIONLESS_FUNCTIONS=ON)
plugin=lib/fbd/plugins/libalarmdelay.so
catalogue=share/fbd/translations/alarmdelay_en.qm

step() { echo "== hosttoolchain: $*"; }
fail() {
    echo "hosttoolchain: FAIL: $*" >&2
    exit 1
}
skipped=()
skip() {
    echo "hosttoolchain: SKIP: $*"
    skipped+=("$*")
}

# The qmake of Qt <major>, asked for its version: Debian names them qmake (through qtchooser)
# and qmake6, other systems qmake-qt5 and qmake-qt6.
qmake_of() {
    local major=$1 candidate version
    for candidate in "qmake-qt$major" "qmake$major" qmake; do
        command -v "$candidate" >/dev/null || continue
        version=$("$candidate" -query QT_VERSION 2>/dev/null) || continue
        if [[ $version == "$major".* ]]; then
            command -v "$candidate"
            return 0
        fi
    done
    return 1
}

# A block-only build holds the plug-in, its catalogue and at most the framework library.
expect_block_only() {
    local dir=$1
    [[ -f $dir/$plugin && -f $dir/$catalogue ]] || fail "$dir: no plug-in or no catalogue"
    [[ ! -e $dir/bin && ! -e $dir/tests && ! -e $dir/tools ]] || fail "$dir: built more than the block"
}

# The plug-in's run path finds the framework library with nothing in the environment.
expect_finds() {
    local file=$1 library=$2 expected_dir=$3 found
    found=$(env -u LD_LIBRARY_PATH ldd "$file" | awk -v lib="$library" '$1 ~ "^" lib {print $3}')
    [[ -n $found ]] || fail "$file does not need $library"
    [[ $(dirname "$(realpath "$found")") == $(realpath "$expected_dir") ]] ||
        fail "$file finds $library at '$found', not in $expected_dir"
}

step "block only, Qt 5, C++11, Qt 5.9's CMake API"
cmake -S . -B "$out/qt5" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBD_BLOCK_ONLY=ON \
    -DFBD_QT_MAJOR=5 -DCMAKE_CXX_STANDARD=11 "${qt59_api[@]}" -DFBD_WERROR=ON
cmake --build "$out/qt5" -j "$jobs"
expect_block_only "$out/qt5"
commands=$(grep '"command"' "$out/qt5/compile_commands.json") || fail "no compile commands"
if grep -v -- '-std=c++11' <<<"$commands" | grep -q .; then
    fail "a file of the block-only build was not compiled as C++11"
fi
cmake --install "$out/qt5" --prefix "$out/qt5-prefix" >/dev/null
(cd "$out/qt5-prefix" && find . -type f -o -type l | sort) >"$out/installed.txt"
cat "$out/installed.txt"
diff -u - "$out/installed.txt" <<EOF || fail "the block-only install holds other files"
./include/fbd/cblock.h
./include/fbd/fbdblock_export.h
./include/fbd/fbdinterface.h
./lib/fbd/plugins/libalarmdelay.so
./lib/libfbdblock.so
./lib/libfbdblock.so.1
./lib/libfbdblock.so.1.0.0
./$catalogue
EOF
expect_finds "$out/qt5-prefix/$plugin" libfbdblock.so.1 "$out/qt5-prefix/lib"

step "block only, Qt 6"
cmake -S . -B "$out/qt6" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBD_BLOCK_ONLY=ON \
    -DFBD_QT_MAJOR=6 "${qt59_api[@]}" -DFBD_WERROR=ON
cmake --build "$out/qt6" -j "$jobs"
expect_block_only "$out/qt6"

step "block only, Ninja Multi-Config"
# Multi-config generators put outputs into a folder per configuration unless the output
# folders are generator expressions; the plug-in's ../.. run path needs the install layout.
cmake -S . -B "$out/multi" -G "Ninja Multi-Config" -DFBD_BLOCK_ONLY=ON -DFBD_WERROR=ON
cmake --build "$out/multi" --config Release -j "$jobs"
expect_block_only "$out/multi"
[[ -z $(find "$out/multi" -path '*/Release/*' -name '*.so*') ]] ||
    fail "the multi-config build put libraries into a Release/ folder: $(find "$out/multi" -path '*/Release/*' -name '*.so*')"
[[ -f $out/multi/lib/libfbdblock.so.1 ]] || fail "the multi-config build has no lib/libfbdblock.so.1"
expect_finds "$out/multi/$plugin" libfbdblock.so.1 "$out/multi/lib"
cmake --install "$out/multi" --config Release --prefix "$out/multi-prefix" >/dev/null
expect_finds "$out/multi-prefix/$plugin" libfbdblock.so.1 "$out/multi-prefix/lib"

step "the whole tree with an absolute CMAKE_INSTALL_LIBDIR"
# fbdview's relative paths to its child, the plug-ins and the catalogues come from the full
# folders; from the short ones, an absolute libdir would leave it finding no block.
absolute=$out/absolute-prefix
cmake -S . -B "$out/absolute" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX="$absolute" -DCMAKE_INSTALL_LIBDIR="$absolute/lib64" >/dev/null
# All of it: the install takes every target, the SDK's catalogue checker included.
cmake --build "$out/absolute" -j "$jobs"
cmake --install "$out/absolute" >/dev/null
listed=$(env -u FBD_PLUGIN_PATH -u LD_LIBRARY_PATH -u FBD_TRANSLATION_PATH \
    QT_QPA_PLATFORM=offscreen "$absolute/bin/fbdview" list --lang en) ||
    fail "the fbdview installed with an absolute libdir failed: $listed"
echo "$listed"
[[ $listed == "$absolute/lib64/fbd/plugins/libalarmdelay.so"$'\t'*$'\t'"Alarm Delay" ]] ||
    fail "the fbdview installed with an absolute libdir did not find the block in $absolute/lib64"

step "the host's own framework: libhostframework.so.3, HOSTFRAMEWORK_EXPORT"
# Outside this tree, as a host's library is: CMake puts no folder of its own trees into the
# run path of what it installs.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
framework=$scratch/hostframework
cmake -S tests/hostframework -B "$framework" -G Ninja -DFBD_QT_MAJOR=5
cmake --build "$framework" -j "$jobs"
host_framework=(-DFBD_FRAMEWORK_INCLUDE_DIR="$framework/include"
    -DFBD_FRAMEWORK_LIBRARY="$framework/lib/libhostframework.so")
cmake -S . -B "$out/swap" -G Ninja -DFBD_BLOCK_ONLY=ON -DCMAKE_CXX_STANDARD=11 \
    "${qt59_api[@]}" -DFBD_WERROR=ON "${host_framework[@]}"
cmake --build "$out/swap" -j "$jobs"
expect_block_only "$out/swap"
[[ -z $(find "$out/swap" -name 'libfbdblock*') ]] || fail "fbdblock was built beside the host's framework"
# What a CMake or a qmake build against the host's framework made: it links that library
# and nothing of ours, and the host's program makes a block from it.
expect_swapped() {
    local file=$1 result
    if readelf -d "$file" | grep -q 'NEEDED.*libfbdblock'; then fail "$file links our fbdblock"; fi
    expect_finds "$file" libhostframework.so.3 "$framework/lib"
    result=$(QT_QPA_PLATFORM=offscreen "$framework/blockhost" "$file")
    echo "$result"
    [[ $result == "alarmdelay DelayTime=120" ]] || fail "the host made no alarm delay block from $file"
}
expect_swapped "$out/swap/$plugin"
cmake --install "$out/swap" --prefix "$out/swap-prefix" >/dev/null
[[ -z $(find "$out/swap-prefix" -name 'libfbdblock*' -o -name cblock.h -o -name fbdinterface.h) ]] ||
    fail "our framework was installed beside the host's"
expect_swapped "$out/swap-prefix/$plugin"

qmake_build() {
    local qmake=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    (cd "$dir" && "$qmake" "$root/alarmdelay.pro" "$@" && make -j "$jobs" -s)
    expect_block_only "$dir"
}

step "qmake of Qt 5"
qmake5=$(qmake_of 5) || fail "no qmake of Qt 5 (qmake-qt5, qmake5 or qmake) in PATH"
qmake_build "$qmake5" "$out/qmake5" PREFIX="$out/qmake5-prefix"
expect_finds "$out/qmake5/$plugin" libfbdblock.so.1 "$out/qmake5/lib"
(cd "$out/qmake5" && make -s install >/dev/null)
diff -u "$out/installed.txt" <(cd "$out/qmake5-prefix" && find . -type f -o -type l | sort | grep -v '\.so\.1\.0$') ||
    fail "qmake installs other files than CMake"
expect_finds "$out/qmake5-prefix/$plugin" libfbdblock.so.1 "$out/qmake5-prefix/lib"
qmake_build "$qmake5" "$out/qmake5-swap" \
    FBD_FRAMEWORK_INCLUDE_DIR="$framework/include" \
    FBD_FRAMEWORK_LIBRARY="$framework/lib/libhostframework.so"
[[ -z $(find "$out/qmake5-swap" -name 'libfbdblock*') ]] || fail "qmake built fbdblock beside the host's framework"
expect_swapped "$out/qmake5-swap/$plugin"

step "qmake of Qt 6"
if qmake6=$(qmake_of 6); then
    qmake_build "$qmake6" "$out/qmake6"
    expect_finds "$out/qmake6/$plugin" libfbdblock.so.1 "$out/qmake6/lib"
else
    skip "no qmake of Qt 6 (qmake-qt6, qmake6 or qmake) in PATH: install qmake6"
fi

step "the plug-in's loading tests on the plug-in qmake made"
loading_tests=(tst_pluginloading tst_pluginunload tst_alarmdelayblock tst_editwithoutwidgets)
cmake -S . -B "$out/loadingtests" -G Ninja -DFBD_QT_MAJOR=5 \
    -DFBD_TEST_PLUGIN="$out/qmake5/$plugin" >/dev/null
cmake --build "$out/loadingtests" -j "$jobs" --target "${loading_tests[@]}"
ctest --test-dir "$out/loadingtests" --output-on-failure --no-tests=error -j "$jobs" \
    -R "^($(IFS='|'; echo "${loading_tests[*]}")|plugin_exports|plugin_info)\$"

step "the metadata, meta-object and resources of every build"
# One loading test per Qt, given each plug-in made above that links our framework: the whole
# metadata record, the meta-object's tables and the resource tree, as Qt made them.
cmake -S . -B "$out/loadingtests6" -G Ninja -DFBD_QT_MAJOR=6 >/dev/null
cmake --build "$out/loadingtests6" -j "$jobs" --target tst_pluginloading
expect_as_qt_made() {
    local tests=$1 file
    shift
    for file in "$@"; do
        echo "-- $file"
        FBD_TEST_PLUGIN=$file QT_QPA_PLATFORM=offscreen "$tests/tests/tst_pluginloading" -silent ||
            fail "$file: its metadata, meta-object or resources are not as Qt made them"
    done
}
expect_as_qt_made "$out/loadingtests" "$out/qt5/$plugin" "$out/qt5-prefix/$plugin" \
    "$out/multi/$plugin" "$out/multi-prefix/$plugin" "$out/qmake5/$plugin" "$out/qmake5-prefix/$plugin"
qt6_plugins=("$out/qt6/$plugin")
[[ -z ${qmake6:-} ]] || qt6_plugins+=("$out/qmake6/$plugin")
expect_as_qt_made "$out/loadingtests6" "${qt6_plugins[@]}"

step "the Qt API of the product code"
/usr/bin/python3 tests/qtapiaudit/test_qtapiaudit.py
/usr/bin/python3 tests/qtapiaudit.py "$out/qt5" --markdown "$out/qt-versions.md"
diff -u docs/qt-versions.md "$out/qt-versions.md" ||
    fail "docs/qt-versions.md is not what the audit finds; copy $out/qt-versions.md over it"

if [ ${#skipped[@]} -gt 0 ]; then
    echo "hosttoolchain: passed, ${#skipped[@]} skipped:"
    printf '  %s\n' "${skipped[@]}"
else
    echo "hosttoolchain: all passed"
fi
