#!/usr/bin/env bash
# Builds both host applications against an installed libVarnel, one through
# its CMake package and one through pkg-config, runs them on the example key
# and compares what they print with the independently computed key hash and
# the given version. Each host must load libVarnel from the installation.
#
#   tests/consumers/check-hosts.sh WORK-FOLDER VERSION [PREFIX]
#
# Without PREFIX the installation is the system's (the Debian packages);
# with it, the hosts find it through CMAKE_PREFIX_PATH and PKG_CONFIG_PATH
# and are linked with a run path to it. VARNEL_QT_MAJOR=6 checks a Qt 6
# build, with its own names: libVarnelQt6.so.1, VarnelQt6, varnel-qt6.pc.
set -euo pipefail
[[ $# -eq 2 || $# -eq 3 ]] || { echo "usage: $0 WORK-FOLDER VERSION [PREFIX]" >&2; exit 2; }
work=$1
version=$2
prefix=${3:-}
consumers=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$consumers/../.." && pwd)
key=examples/example-public-key.pem
case ${VARNEL_QT_MAJOR:-5} in
    5) suffix= pc_name=varnel ;;
    6) suffix=Qt6 pc_name=varnel-qt6 ;;
    *) echo "$0: VARNEL_QT_MAJOR must be 5 or 6" >&2; exit 2 ;;
esac
library=libVarnel$suffix.so.1
package=Varnel$suffix

fail() {
    echo "check-hosts: $*" >&2
    exit 1
}

expected_hash=$(awk -v key="$key" '$1 == "key" && $2 == key { print $3 }' "$root/tests/data/expected.txt")
[[ $expected_hash =~ ^[0-9A-F]{32}$ ]] || fail "tests/data/expected.txt has no hash for $key"

host_env=()
if [[ -n $prefix ]]; then
    pkgconfig_path=$(find "$prefix" -path "*/pkgconfig/$pc_name.pc" -printf '%h\n' | head -n 1)
    [[ -n $pkgconfig_path ]] || fail "no $pc_name.pc under $prefix"
    host_env=(CMAKE_PREFIX_PATH="$prefix" PKG_CONFIG_PATH="$pkgconfig_path")
fi
libdir=$(env "${host_env[@]}" pkg-config --variable=libdir "$pc_name") || fail "pkg-config does not find $pc_name"
libdir=$(realpath "$libdir")
if [[ -n $prefix ]]; then
    [[ $libdir == "$(realpath "$prefix")"/* ]] || fail "$pc_name.pc names $libdir, outside $prefix"
    host_env+=(LDFLAGS="-Wl,-rpath,$libdir")
fi

check_host() {
    local host=$1 loaded got
    loaded=$(ldd "$host" | awk -v library="$library" '$1 == library { print $3 }')
    [[ -n $loaded && $(realpath "$loaded") == $(realpath "$libdir/$library") ]] ||
        fail "$host loads $library from '$loaded', not from $libdir"
    got=$(cd "$root" && "$host" "$key") || fail "$host $key failed"
    [[ $got == "$expected_hash"$'\n'"libVarnel $version" ]] ||
        fail "$host printed '$got', not the hash $expected_hash and libVarnel $version"
    echo "$host: $expected_hash, libVarnel $version from $libdir"
}

mkdir -p "$work"
if ! { env "${host_env[@]}" cmake -S "$consumers/cmake" -B "$work/cmake" -DHOST_VARNEL_PACKAGE="$package" &&
       cmake --build "$work/cmake"; } >"$work/cmake.log" 2>&1; then
    cat "$work/cmake.log"
    fail "the CMake host does not build"
fi
check_host "$work/cmake/keyhash-host"

env "${host_env[@]}" "$consumers/pkgconfig/build.sh" "$work/pkgconfig-host" "$pc_name" ||
    fail "the pkg-config host does not build"
check_host "$work/pkgconfig-host"
