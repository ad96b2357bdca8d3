# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
#
# Helpers that the scripts share; sourced, not run:
#
#   source "$(dirname "$0")/lib/common.sh"      (from a script in scripts/)
#
# The messages of say, warn and fail name the script that sourced this file.
#
#   stage TEXT...            a heading for the next step
#   say TEXT...              "<script>: TEXT" on standard output
#   warn TEXT...             "<script>: WARNING: TEXT" on standard error
#   fail TEXT...             "<script>: TEXT" on standard error, exit 1
#   package_installed NAME   whether the Debian package NAME is installed
#   expected_hash KEY [FILE] the key hash of KEY (a path as tests/data/expected.txt
#                            names it) from the independent computation, read
#                            from FILE (by default tests/data/expected.txt)
#   use_jobs                 sets $jobs, and the build's and ctest's parallelism,
#                            from VARNEL_JOBS (see below)
#   copy_tree DEST           the files git tracks or would track, copied to DEST
#   project_version          the release that project() in CMakeLists.txt states,
#                            read from standard input
#   $system_python           Debian's python3 (see below)

varnel_script=$(basename "$0" .sh)

stage() {
    echo
    echo "=== $* ==="
}

say() {
    echo "$varnel_script: $*"
}

warn() {
    echo "$varnel_script: WARNING: $*" >&2
}

fail() {
    echo "$varnel_script: $*" >&2
    exit 1
}

# Debian's python3, which has Debian's Python modules (the python3 first on
# PATH may be another interpreter). A script that the build runs is handed
# the build's own look-up of it (VARNEL_SYSTEM_PYTHON, cmake/CMakeLists.txt).
# shellcheck disable=SC2034 # for the scripts that source this file
system_python=${VARNEL_SYSTEM_PYTHON:-/usr/bin/python3}

# dpkg's status is "<wanted> ok installed" when the package's files are in
# place, whatever is wanted of it next (install, hold, deinstall).
package_installed() {
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *" ok installed" ]]
}

# Without FILE, run from the top of the tree; the hash comes from
# tests/data/expected.txt, which tests/data/compute_expected.py writes apart
# from the library.
expected_hash() {
    local key=$1 file=${2:-tests/data/expected.txt} hash
    hash=$(awk -v key="$key" '$1 == "key" && $2 == key { print $3 }' "$file")
    [[ $hash =~ ^[0-9A-F]{32}$ ]] || fail "$file has no hash for $key"
    echo "$hash"
}

# The one setting for how many jobs the builds and test runs of the scripts
# use: VARNEL_JOBS, by default the number of cores. It sets
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL (which, without
# VARNEL_JOBS, keep a value they are given); the Windows dependency build
# (scripts/windows/build-deps.sh) takes $jobs too. $jobs_given tells whether
# it was set.
use_jobs() {
    if [[ -n ${VARNEL_JOBS:-} ]]; then
        [[ $VARNEL_JOBS =~ ^[1-9][0-9]*$ ]] || fail "VARNEL_JOBS must be a number of jobs, not '$VARNEL_JOBS'"
        jobs=$VARNEL_JOBS
        # shellcheck disable=SC2034 # for the scripts that source this file
        jobs_given=yes
        export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
    else
        jobs=$(nproc)
        # shellcheck disable=SC2034 # for the scripts that source this file
        jobs_given=no
        export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
        export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$jobs}
    fi
}

copy_tree() {
    mkdir -p "$1"
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            # (a file deleted from the tree but not yet from git is left out)
            if [[ -e $file ]]; then printf '%s\0' "$file"; fi
        done |
        tar --null -T - -cf - | tar -xf - -C "$1"
}

# The version of project(): the one place that states the release.
project_version() {
    local version
    version=$(sed -n '/^project(Varnel/,/)/s/^ *VERSION \([0-9][0-9.]*\)$/\1/p')
    [[ $version =~ ^[0-9]+(\.[0-9]+)+$ ]] || fail "no project version found in CMakeLists.txt"
    echo "$version"
}
