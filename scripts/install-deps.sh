#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian 12 packages that a part of the build needs, only those
# that are missing. As root it runs apt-get; otherwise it prints the apt-get
# line to run and fails.
#
#   scripts/install-deps.sh [build] [tests] [token] [hosts] [benchmarks] [fuzz] [qt6] [debian] [reproducible]
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"

declare -A groups=(
    # p11-kit's headers: the C library opens libp11-kit.so.0 for keys in
    # tokens, and is built against its types.
    [build]="cmake make g++ pkg-config qtbase5-dev libssl-dev libp11-kit-dev pandoc"
    [tests]="libgtest-dev python3"
    # A PKCS #11 token in software, which the token tests make their tokens
    # in and find through p11-kit's registered modules; OpenSSL's engine for
    # it and pkcs11-tool for the tool's test of a key read through a pipe.
    [token]="softhsm2 libengine-pkcs11-openssl opensc"
    [benchmarks]="libbenchmark-dev valgrind python3-cryptography hyperfine"
    [fuzz]="clang libclang-rt-14-dev"
    [qt6]="qt6-base-dev"
    # The hosts of the C library in other languages: Mono for the P/Invoke
    # host; for the Python module pytest, cryptography's key objects, and
    # the offline install into a virtual environment and the wheel (rustc
    # comes with the machine's Rust tool chain, when there is one).
    [hosts]="mono-mcs mono-runtime python3-pytest python3-cryptography python3-pip python3-setuptools python3-wheel python3-venv python3-build"
    # The package build and its checks: lintian, autopkgtest (debian/tests,
    # with its null runner), the shells that the completion is checked with.
    [debian]="build-essential debhelper dpkg-dev fakeroot lintian autopkgtest zsh bash-completion dh-python pybuild-plugin-pyproject python3-all python3-setuptools xz-utils"
    [reproducible]="diffoscope-minimal"
)

wanted=()
for group in "${@:-build}"; do
    if [[ -z "${groups[$group]+set}" ]]; then
        echo "$varnel_script: unknown group '$group' (known: ${!groups[*]})" >&2
        exit 2
    fi
    read -r -a packages <<<"${groups[$group]}"
    wanted+=("${packages[@]}")
done

missing=()
for package in "${wanted[@]}"; do
    package_installed "$package" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

command="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo $command" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -q
# shellcheck disable=SC2086
$command -q -o DPkg::Lock::Timeout=600
