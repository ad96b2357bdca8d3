#!/usr/bin/env bash
# Builds libVarnel, the tool and the tests against Qt 6 and runs the whole
# test suite, checks that the Qt 6 libraries export the same names as a Qt 5
# build in their own version nodes and really link Qt 6 Core, that a Qt 5
# host can neither link against nor load the Qt 6 library, and builds the
# hosts of tests/consumers/ against an installed copy of it.
#
#   scripts/test-qt6.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
qt6=build-test/qt6
qt5=build-test/qt6-reference-qt5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stage() {
    echo
    echo "=== $* ==="
}

fail() {
    echo "test-qt6: $*" >&2
    exit 1
}

stage "Installing dependencies"
scripts/install-deps.sh build tests qt6

stage "Qt 6 build and tests"
cmake -S . -B "$qt6" -DVARNEL_QT_MAJOR=6 -DVARNEL_BUILD_TESTS=ON
cmake --build "$qt6" -j"$jobs"
ctest --test-dir "$qt6" --output-on-failure -j"$jobs"

stage "Qt 6 exports against Qt 5"
# The libraries against Qt 5, for their dynamic symbol tables and for a Qt 5
# host.
cmake -S . -B "$qt5" -DVARNEL_QT_MAJOR=5 -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_TOOL=OFF >/dev/null
cmake --build "$qt5" -j"$jobs" --target Varnel >/dev/null
# The defined names with their version nodes, the Qt major left out of them.
exports() {
    nm -D --defined-only "$1" | awk '{ print $NF }' | sed "s/_QT$2_/_QTn_/" | LC_ALL=C sort
}
qt6_library=$qt6/src/libVarnelQt6.so
qt6_tessik=$qt6/tessik/libTessikQt6.so
for pair in "$qt5/src/libVarnel.so|$qt6_library" "$qt5/tessik/libTessik.so|$qt6_tessik"; do
    qt5_exports=$(exports "${pair%|*}" 5)
    qt6_exports=$(exports "${pair#*|}" 6)
    [[ -n $qt6_exports && $qt6_exports == "$qt5_exports" ]] ||
        fail "${pair#*|} exports other names than ${pair%|*}, or not in its own version node:
$(diff <(echo "$qt5_exports") <(echo "$qt6_exports"))"
    echo "$(basename "${pair#*|}") exports the $(wc -l <<<"$qt6_exports") names of $(basename "${pair%|*}"), in the Qt 6 version node."
done
for library in "$qt6_library" "$qt6_tessik"; do
    needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -qx 'libQt6Core.so.6' <<<"$needed" && ! grep -q 'libQt5\|libVarnel.so\|libTessik.so' <<<"$needed" ||
        fail "$library does not link Qt 6 Core and the Qt 6 libraries alone: $(echo $needed)"
    soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [[ $soname == "$(basename "$library").1" ]] || fail "$library has the SONAME '$soname'"
done
echo "The Qt 6 libraries link libQt6Core.so.6 and have the SONAMEs libVarnelQt6.so.1 and libTessikQt6.so.1."

stage "A Qt 5 host refuses the Qt 6 build"
# A Qt 5 host that meets the Qt 6 library, through a library path or under
# the Qt 5 file name, must fail to link or to load: run, it would write Qt 6
# QStrings into Qt 5 ones.
host_object=$work/qt5-host.o
# shellcheck disable=SC2046
c++ -fPIC -c -o "$host_object" tests/consumers/keyhash-host.cpp -Iinclude $(pkg-config --cflags Qt5Core)
# shellcheck disable=SC2207
qt5_link=("$host_object" $(pkg-config --libs Qt5Core))
# -lVarnel may still be found elsewhere (an installed Qt 5 build), but not in
# the Qt 6 build's folder.
if c++ -o "$work/qt5-host-on-qt6" "${qt5_link[@]}" -L"$qt6/src" -lVarnel -Wl,--trace >"$work/link.log" 2>&1 &&
   grep -qF "$qt6/src/" "$work/link.log"; then
    fail "a Qt 5 host links with -lVarnel against the Qt 6 build: $(grep -F "$qt6/src/" "$work/link.log")"
fi
echo "A Qt 5 host linked with -lVarnel does not find the Qt 6 library."
c++ -o "$work/qt5-host" "${qt5_link[@]}" -L"$qt5/src" -lVarnel -Wl,-rpath,"$(realpath "$qt5/src")"
expected_hash=$(awk '$1 == "key" && $2 == "examples/example-public-key.pem" { print $3 }' tests/data/expected.txt)
got=$("$work/qt5-host" examples/example-public-key.pem) || fail "the Qt 5 host does not run on the Qt 5 build"
[[ $got == "$expected_hash"* ]] || fail "the Qt 5 host printed '$got' on the Qt 5 build"
# The Qt 6 library in the Qt 5 library's place, ahead of the host's run path.
mkdir "$work/swapped"
cp "$(realpath "$qt6_library")" "$work/swapped/libVarnel.so.1"
if LD_LIBRARY_PATH=$work/swapped "$work/qt5-host" examples/example-public-key.pem >"$work/swapped.out" 2>&1; then
    fail "a Qt 5 host ran on the Qt 6 library: $(cat "$work/swapped.out")"
fi
grep -qF "version \`VARNEL_QT5_1' not found" "$work/swapped.out" ||
    fail "a Qt 5 host failed on the Qt 6 library, but not by the loader's refusal: $(cat "$work/swapped.out")"
echo "The loader refuses the Qt 6 library to a Qt 5 host: $(head -n 1 "$work/swapped.out")"

stage "Qt 6 hosts against an installed copy"
# The CMake package VarnelQt6 finds Qt 6 for its host, and varnel-qt6.pc
# requires Qt6Core.
DESTDIR=$work/destdir cmake --install "$qt6" --prefix /opt/varnel >/dev/null
installed=$work/destdir/opt/varnel
for file in lib/libVarnelQt6.so.1 lib/libTessikQt6.so.1 lib/libVarnelQt6.so lib/libTessikQt6.so \
            lib/cmake/VarnelQt6/VarnelQt6Config.cmake lib/cmake/VarnelQt6/VarnelQt6ConfigVersion.cmake \
            lib/pkgconfig/varnel-qt6.pc; do
    [[ -e $installed/$file ]] || fail "the Qt 6 install has no $file"
done
for file in lib/libVarnel.so.1 lib/libTessik.so.1 lib/cmake/Varnel lib/pkgconfig/varnel.pc; do
    [[ ! -e $installed/$file ]] || fail "the Qt 6 install has the Qt 5 build's $file"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$qt6/CMakeCache.txt")
VARNEL_QT_MAJOR=6 tests/consumers/check-hosts.sh "$work/hosts" "$version" "$installed"
for host in "$work/hosts/cmake/keyhash-host" "$work/hosts/pkgconfig-host"; do
    ldd "$host" | grep -q 'libQt6Core.so.6' || fail "$host does not use Qt 6 Core"
done

echo
echo "Qt 6 stage passed."
