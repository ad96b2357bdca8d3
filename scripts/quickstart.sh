#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds libVarnel and varnel-keyhash into build/,
# and prints the key hash of the example key.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -DVARNEL_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
echo
build/tools/varnel-keyhash/varnel-keyhash examples/example-public-key.pem
