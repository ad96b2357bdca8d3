#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds libVarnel and varnel-keyhash into build/,
# prints the key hash of the example key, and says where the tool is and how
# to run it by its name. VARNEL_JOBS sets how many jobs the build uses
# (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
use_jobs

scripts/install-deps.sh build
cmake -S . -B build -DVARNEL_BUILD_TESTS=OFF
cmake --build build -j"$jobs"
tool_dir=$PWD/build/tools/varnel-keyhash
echo
build/tools/varnel-keyhash/varnel-keyhash examples/example-public-key.pem
cat <<TEXT

varnel-keyhash is built: $tool_dir/varnel-keyhash
To run it by its name in this shell:
    export PATH="$tool_dir:\$PATH"
or install the libraries, the tool and its man page (here for your user
alone; the tree runs from any prefix):
    cmake --install build --prefix ~/.local    # then ~/.local/bin on PATH
(for zsh's completion, ~/.local/share/zsh/site-functions on fpath: README.md)
TEXT
