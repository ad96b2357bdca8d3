#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Each stage builds into a folder of its own under build-test/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage() {
    echo
    echo "=== $* ==="
}

stage "Installing dependencies"
scripts/install-deps.sh build tests token

stage "Linux build and tests"
cmake -S . -B build-test/linux -DVARNEL_BUILD_TESTS=ON
cmake --build build-test/linux -j"$jobs"
ctest --test-dir build-test/linux --output-on-failure -j"$jobs"

stage "Sanitizers: ASan and UBSan over the whole suite, TSan over the concurrency and stress tests"
scripts/test-sanitizers.sh

stage "Fuzzing: each libFuzzer target for 60 s"
scripts/test-fuzz.sh

stage "Packaging: install, host projects, Debian packages"
scripts/test-packaging.sh

stage "Qt 6 build and tests"
scripts/test-qt6.sh

stage "Windows: cross-built module and tests under Wine"
scripts/test-windows.sh

echo
echo "All stages passed."
