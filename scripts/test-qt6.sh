#!/usr/bin/env bash
# Builds libVarnel, the tool and the tests against Qt 6 and runs the whole
# test suite, checks that the Qt 6 library exports the same names as a Qt 5
# build and really links Qt 6 Core, and builds the hosts of tests/consumers/
# against an installed copy of it.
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
# Only the library, against Qt 5, for its dynamic symbol table.
cmake -S . -B "$qt5" -DVARNEL_QT_MAJOR=5 -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_TOOL=OFF >/dev/null
cmake --build "$qt5" -j"$jobs" --target Varnel >/dev/null
exports() {
    nm -D --defined-only "$1/src/libVarnel.so" | awk '{ print $NF }' | LC_ALL=C sort
}
qt6_exports=$(exports "$qt6")
qt5_exports=$(exports "$qt5")
[[ -n $qt6_exports && $qt6_exports == "$qt5_exports" ]] ||
    fail "the Qt 6 library exports other names than the Qt 5 one:
$(diff <(echo "$qt5_exports") <(echo "$qt6_exports"))"
echo "Both export the same $(wc -l <<<"$qt6_exports") names."
needed=$(readelf -d "$qt6/src/libVarnel.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -qx 'libQt6Core.so.6' <<<"$needed" && ! grep -q 'libQt5' <<<"$needed" ||
    fail "the Qt 6 library does not link Qt 6 Core alone: $(echo $needed)"
echo "The Qt 6 library links libQt6Core.so.6."

stage "Qt 6 hosts against an installed copy"
# The CMake package finds Qt 6 for its host, and varnel.pc requires Qt6Core.
DESTDIR=$work/destdir cmake --install "$qt6" --prefix /opt/varnel >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$qt6/CMakeCache.txt")
tests/consumers/check-hosts.sh "$work/hosts" "$version" "$work/destdir/opt/varnel"
for host in "$work/hosts/cmake/keyhash-host" "$work/hosts/pkgconfig-host"; do
    ldd "$host" | grep -q 'libQt6Core.so.6' || fail "$host does not use Qt 6 Core"
done

echo
echo "Qt 6 stage passed."
