#!/usr/bin/env bash
# Cross-builds libVarnel.dll, libTessik.dll and the test programs for 32-bit
# Windows and runs the tests under Wine.
#
#   scripts/test-windows.sh [BUILD_DIR]     (default build-test/windows)
#
# The first run on a machine installs the MinGW tool chain and Wine and builds
# OpenSSL and Qt 5 Core from Debian's source packages into a cache outside the
# tree (see scripts/windows/build-deps.sh); later runs reuse that cache.
# BUILD_DIR/bin then holds the DLLs, the programs and the run-time DLLs they
# need, and runs as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test/windows}
jobs=${VARNEL_JOBS:-$(nproc)}

scripts/windows/install-toolchain.sh
scripts/windows/build-deps.sh

cmake -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DVARNEL_BUILD_TESTS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
