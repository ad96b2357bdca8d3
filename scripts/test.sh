#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, then builds and tests every variant through its
# workflow preset (CMakePresets.json), each in build-test/<preset>, and last
# builds and checks the Debian packages. VARNEL_JOBS sets how many jobs the
# builds and tests use (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
use_jobs

stage "Installing dependencies"
scripts/install-deps.sh build tests token hosts fuzz qt6 debian
# The Windows cross build: MinGW-w64 and Wine, then OpenSSL and Qt 5 Core
# cross-built into a cache outside the tree (only the first time).
scripts/windows/install-toolchain.sh
scripts/windows/build-deps.sh

for preset in linux asan tsan fuzz qt6 windows windows64; do
    stage "Workflow preset $preset"
    cmake --workflow --preset "$preset"
done

stage "Packaging: installed layout, Debian packages, lintian, the installed packages"
scripts/test-packaging.sh

stage "Reproducibility: every release file built twice and compared"
scripts/test-reproducible.sh

echo
echo "All stages passed."
