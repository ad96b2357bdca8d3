#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
#
# Uses the Windows SDK archive as a developer would, with nothing of the
# build that made it: unpacks it, checks its SHA256SUMS and that it holds
# what a host needs, builds a MinGW host project against the unpacked folder
# alone (find_package(Varnel)), and runs the host and varnel-keyhash.exe
# under Wine from the archive's bin/ folder, where the DLLs come only from
# the archive.
#
#   check-sdk-archive.sh BUILD_DIR SOURCE_DIR WORK_DIR WINE WINESERVER WINEPREFIX
set -euo pipefail
build=$1 source=$2 work=$3 wine=$4 wineserver=$5
# shellcheck source=scripts/lib/wine.sh
. "$source/scripts/lib/wine.sh"
varnel_wine_environment "$6"
unset WINEPATH
key=examples/example-public-key.pem

fail() {
    echo "check-sdk-archive: $*" >&2
    exit 1
}

expected_hash=$(awk -v key="$key" '$1 == "key" && $2 == key { print $3 }' "$source/tests/data/expected.txt")
[[ $expected_hash =~ ^[0-9A-F]{32}$ ]] || fail "tests/data/expected.txt has no hash for $key"

# The archive is made by the build (target win32_archive), not here: a build
# now would relink the DLLs under the tests that run meanwhile.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=libVarnel-$version-win32
[[ -f $build/$name.zip ]] ||
    fail "no $name.zip in $build: build the target win32_archive first (cmake --build $build --target all win32_archive)"
for made in "$build/bin/libVarnel.dll" "$build/bin/libTessik.dll" "$build/bin/varnel-keyhash.exe"; do
    [[ ! $made -nt $build/$name.zip ]] ||
        fail "$name.zip is older than $made: build the target win32_archive again"
done
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "$name.zip does not match its SHA256SUMS"

rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 -m zipfile -e "$build/$name.zip" "$work"
sdk=$work/$name
for file in bin/libVarnel.dll bin/libTessik.dll bin/varnel-keyhash.exe \
            bin/Qt5Core.dll bin/libcrypto-3.dll bin/libstdc++-6.dll bin/libgcc_s_dw2-1.dll \
            bin/libwinpthread-1.dll lib/libVarnel.dll.a lib/libTessik.dll.a \
            lib/cmake/Varnel/VarnelConfig.cmake include/Varnel/KeyHashHelper.h \
            share/doc/Varnel/README.md share/doc/Varnel/LICENSE \
            share/doc/Varnel/third-party/NOTICES.txt share/doc/Varnel/third-party/qtbase/LGPL-3 \
            share/doc/Varnel/third-party/openssl/Apache-2.0 share/doc/Varnel/third-party/gcc-runtime/copyright \
            share/doc/Varnel/third-party/winpthreads/copyright; do
    [[ -f $sdk/$file ]] || fail "$name.zip holds no $file"
done
if grep -q '@[A-Z_]*@' "$sdk/share/doc/Varnel/third-party/NOTICES.txt"; then
    fail "NOTICES.txt names a version that was not filled in"
fi

cmake -S "$source/tests/consumers/cmake" -B "$work/host" \
    -DCMAKE_TOOLCHAIN_FILE="$source/tests/windows/sdk-host-toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$sdk" -DCMAKE_BUILD_TYPE=Release >"$work/host.log" 2>&1 &&
    cmake --build "$work/host" >>"$work/host.log" 2>&1 ||
    { cat "$work/host.log"; fail "the host project does not build against the archive"; }
cp "$work/host/keyhash-host.exe" "$sdk/bin/"
cp "$source/$key" "$work/key.pem"

# The session runs before the programs whose output is read, as in the build.
varnel_wine_session "$wine" "$wineserver"

cd "$sdk/bin"
got=$("$wine" keyhash-host.exe ../../key.pem </dev/null | tr -d '\r') || fail "keyhash-host.exe failed: $got"
[[ $got == "$expected_hash"$'\n'"libVarnel $version" ]] ||
    fail "keyhash-host.exe printed '$got', not '$expected_hash' and 'libVarnel $version'"
echo "keyhash-host.exe, built against the archive: $expected_hash"
got=$("$wine" varnel-keyhash.exe ../../key.pem </dev/null | tr -d '\r') || fail "varnel-keyhash.exe failed: $got"
[[ $got == "$expected_hash  ../../key.pem" ]] || fail "varnel-keyhash.exe printed '$got'"
echo "varnel-keyhash.exe from the archive: $expected_hash"
