#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The packages as their users take them: installs the packages that WORK/deb
# holds with the command README.md gives, run in SOURCE (the folder where
# dpkg-buildpackage ran), checks the installed tool, and runs the tests of
# debian/tests with autopkgtest's null runner. Packages of the project that
# are installed already are removed first. It changes what the system has
# installed, so scripts/test-packaging.sh runs it in a throwaway root
# (throwaway-root.sh), whatever the system has.
#
#   installed-packages-check.sh WORK SOURCE DSC KEY HASH PACKAGE...
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/common.sh
work=$1 source=$2 dsc=$3 key=$4 hash=$5
shift 5
packages=("$@")

present=()
for package in "${packages[@]}"; do
    if package_installed "$package"; then present+=("$package"); fi
done
if ((${#present[@]})); then
    echo "Installed already, removed in the throwaway root: ${present[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${present[@]}" >"$work/purge.log" 2>&1 ||
        { cat "$work/purge.log"; fail "the installed packages do not come off"; }
fi

# README's command, as it stands there, in the folder where
# dpkg-buildpackage ran; apt-get takes "yes" and "no recommends" from a
# configuration of its own here, sudo is not needed as root.
install_line=$(grep -E '^sudo apt-get install .*\.deb' README.md) ||
    fail "README.md gives no 'sudo apt-get install ...deb' line"
[[ $(wc -l <<<"$install_line") -eq 1 ]] || fail "README.md gives more than one apt-get install line"
printf 'APT::Get::Assume-Yes "true";\nAPT::Install-Recommends "false";\nquiet "1";\n' >"$work/apt.conf"
echo "Installing with README.md's command: $install_line"
(
    cd "$source"
    # shellcheck disable=SC2317 # called by the line that eval runs
    sudo() { "$@"; }
    export APT_CONFIG=$work/apt.conf DEBIAN_FRONTEND=noninteractive
    eval "$install_line"
) >"$work/apt.log" 2>&1 </dev/null ||
    { cat "$work/apt.log"; fail "the packages do not install with README.md's command"; }
for package in "${packages[@]}"; do
    package_installed "$package" || fail "README.md's command did not install $package"
done
got=$(varnel-keyhash "$key") || fail "varnel-keyhash $key failed"
[[ $got == "$hash  $key" ]] || fail "varnel-keyhash $key printed '$got', not '$hash  $key'"
echo "varnel-keyhash from its package: $hash"
# The tests of debian/tests, as Debian's CI runs them, on this system (the
# null runner) with the packages just built.
autopkgtest --no-built-binaries "$work"/deb/*.deb "$dsc" -- null >"$work/autopkgtest.log" 2>&1 ||
    { cat "$work/autopkgtest.log"; fail "the autopkgtest tests fail"; }
awk '/@@@@ summary$/ { on = 1; next } on && /^autopkgtest / { exit } on' "$work/autopkgtest.log"
