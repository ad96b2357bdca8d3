#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks libVarnel as other people's builds take it in:
#  1. installs it with DESTDIR into a temporary prefix and checks what lands
#     there, the man page and the installed tool;
#  2. checks that hosts asking for another release or the other Qt major
#     version are turned away by that copy;
#  3. builds the Debian packages in a temporary copy of the tree, checks them
#     with lintian, installs them with the command README.md gives, builds
#     and runs the hosts against the system copy, and removes the packages
#     again.
# The package build runs the test suite too, built with Debian's flags.
# VARNEL_JOBS sets how many jobs the builds use (default: the number of cores).
#
#   scripts/test-packaging.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
use_jobs
build="build-test/packaging"
key=examples/example-public-key.pem
debian_packages=(libvarnel1 libtessik1 libvarnel-dev varnel-keyhash libvarnel-c1 libvarnel-c-dev python3-varnel)

work=$(mktemp -d)
# As a build folder usually is, the copy that the packages are built in is
# open to other users: the package build's tests also run the tool as nobody.
chmod 0755 "$work"
packages_installed=no
cleanup() {
    if [[ $packages_installed == yes ]]; then
        local package present=()
        for package in "${debian_packages[@]}"; do
            if package_installed "$package"; then present+=("$package"); fi
        done
        if ((${#present[@]})); then
            echo "Removing the packages again: ${present[*]}"
            DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${present[@]}" >/dev/null ||
                echo "$varnel_script: could not remove ${present[*]}" >&2
        fi
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Runs the tool and compares what it prints with what is expected.
expect_output() {
    local expected=$1 got
    shift
    got=$("$@") || fail "$* failed"
    [[ $got == "$expected" ]] || fail "$* printed '$got', not '$expected'"
}

stage "Installing dependencies"
# tests for the test suite of the package build, qt6 for the host that uses
# the other Qt major version.
scripts/install-deps.sh build tests hosts qt6 debian

expected_hash=$(expected_hash "$key")

stage "Installing into a temporary prefix"
# Configured for one prefix, installed for another, staged with DESTDIR and
# used from there: the installed files must not depend on any of the three.
cmake -S . -B "$build" -DVARNEL_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/opt/varnel-configured
cmake --build "$build" -j"$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
DESTDIR=$work/destdir cmake --install "$build" --prefix /opt/varnel-installed >"$work/install.log"
[[ ! -e /opt/varnel-installed && ! -e /opt/varnel-configured ]] || fail "the install went past DESTDIR"
prefix=$work/destdir/opt/varnel-installed
moved=$work/moved
mv "$prefix" "$moved"
prefix=$moved

expected_files="bin/varnel-keyhash
include/Varnel/Converter.h
include/Varnel/KeyHashHelper.h
include/Varnel/VarnelExport.h
include/Varnel/VarnelLib.h
include/varnel.h
lib/cmake/Varnel/VarnelCTargets-relwithdebinfo.cmake
lib/cmake/Varnel/VarnelCTargets.cmake
lib/cmake/Varnel/VarnelConfig.cmake
lib/cmake/Varnel/VarnelConfigVersion.cmake
lib/cmake/Varnel/VarnelTargets-relwithdebinfo.cmake
lib/cmake/Varnel/VarnelTargets.cmake
lib/libTessik.so
lib/libTessik.so.1
lib/libTessik.so.1.0.0
lib/libVarnel.so
lib/libVarnel.so.1
lib/libVarnel.so.1.0.0
lib/libvarnel-c.so
lib/libvarnel-c.so.1
lib/libvarnel-c.so.1.0.0
lib/pkgconfig/varnel-c.pc
lib/pkgconfig/varnel.pc
share/bash-completion/completions/varnel-keyhash
share/man/man1/varnel-keyhash.1
share/zsh/site-functions/_varnel-keyhash"
installed_files=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[[ $installed_files == "$expected_files" ]] ||
    fail "installed files differ from the expected ones:
$(diff <(echo "$expected_files") <(echo "$installed_files"))"
for library in Varnel Tessik varnel-c; do
    [[ $(readlink "$prefix/lib/lib$library.so") == "lib$library.so.1" &&
       $(readlink "$prefix/lib/lib$library.so.1") == "lib$library.so.1.0.0" ]] ||
        fail "lib$library.so links do not lead development link -> SONAME -> file"
done
echo "Installed files and links are as expected."

# The installed tool finds its libraries by itself, wherever the tree is.
expect_output "$expected_hash  $key" "$prefix/bin/varnel-keyhash" "$key"
echo "Installed varnel-keyhash: $expected_hash"

stage "The C library alone, built without Qt"
# -DVARNEL_WITH_QT=OFF -DVARNEL_BUILD_TOOL=OFF builds and installs the C
# library, its header, its .pc file and the CMake package with the component
# C alone; a C host takes it in through that package.
c_only=$work/c-only
cmake -S . -B "$build-c-only" -DVARNEL_WITH_QT=OFF -DVARNEL_BUILD_TOOL=OFF -DVARNEL_BUILD_TESTS=OFF \
    >"$work/c-only-configure.log" ||
    { cat "$work/c-only-configure.log"; fail "the build without Qt does not configure"; }
cmake --build "$build-c-only" -j"$jobs" >"$work/c-only-build.log" ||
    { cat "$work/c-only-build.log"; fail "the build without Qt does not build"; }
cmake --install "$build-c-only" --prefix "$c_only" >"$work/c-only-install.log"
expected_c_files="include/varnel.h
lib/cmake/Varnel/VarnelCTargets-relwithdebinfo.cmake
lib/cmake/Varnel/VarnelCTargets.cmake
lib/cmake/Varnel/VarnelConfig.cmake
lib/cmake/Varnel/VarnelConfigVersion.cmake
lib/libvarnel-c.so
lib/libvarnel-c.so.1
lib/libvarnel-c.so.1.0.0
lib/pkgconfig/varnel-c.pc"
installed_c_files=$(cd "$c_only" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[[ $installed_c_files == "$expected_c_files" ]] ||
    fail "the build without Qt installs other files than the expected ones:
$(diff <(echo "$expected_c_files") <(echo "$installed_c_files"))"
cmake -DHOST=cmake -DWORK="$work/c-only-host" -DSOURCE_DIR="$PWD" -DVERSION="$version" -DPREFIX="$c_only" \
    -DGCC="$(command -v gcc)" -P tests/consumers/c-interface/CHostTest.cmake

stage "Man page"
# Formats without a warning, and names every option of --help.
man_page=$prefix/share/man/man1/varnel-keyhash.1
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "varnel-keyhash.1 formats with warnings:
$warnings"
page=$(groff -man -Tascii -P-cbou "$man_page" 2>/dev/null)
options=$("$prefix/bin/varnel-keyhash" --help | grep -oE '(^|[ [])--?[a-z][a-z-]*' | tr -d ' [' | sort -u)
[[ -n $options ]] || fail "no options found in --help"
for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$page" || fail "the man page does not describe $option"
done
echo "The man page formats cleanly and covers: ${options//$'\n'/ }"

stage "Hosts that the installed copy refuses"
# Hosts that the installed package must turn away at configure time:
# cache settings | what the refusal says.
refusals=(
    "-DHOST_VARNEL_VERSION=2.0|compatible with requested version \"2.0\""
    "-DHOST_VARNEL_VERSION=0.9|compatible with requested version \"0.9\""
    "-DHOST_VARNEL_VERSION=1.1|compatible with requested version \"1.1\""
    "-DHOST_QT_MAJOR=6|a host must use the Qt major version of the library"
)
for refusal in "${refusals[@]}"; do
    setting=${refusal%%|*}
    reason=${refusal#*|}
    dir=$work/refused${setting//[^A-Za-z0-9]/_}
    if cmake -S tests/consumers/cmake -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" "$setting" >"$dir.log" 2>&1; then
        fail "a host with $setting configures against libVarnel $version"
    fi
    # CMake wraps its messages; join the lines before looking.
    tr -s '\n ' '  ' <"$dir.log" | grep -qF -- "$reason" || { cat "$dir.log"; fail "a host with $setting is refused, but not for the expected reason"; }
    echo "Refused as expected: $setting"
done

stage "Debian packages"
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
[[ ${changelog_version%-*} == "$version" ]] ||
    fail "debian/changelog is at $changelog_version, the project at $version"

# dpkg-buildpackage writes its results next to the source folder, so the
# build runs in a copy of the tree (the files git tracks or would track).
source=$work/deb/varnel-$version
copy_tree "$source"
echo "Building the packages and running the test suite in the package build"
if ! (cd "$source" && DEB_BUILD_OPTIONS="parallel=$jobs" \
        dpkg-buildpackage -us -uc -b >"$work/dpkg-buildpackage.log" 2>&1); then
    tail -n 60 "$work/dpkg-buildpackage.log"
    fail "dpkg-buildpackage failed"
fi
grep -E '^[0-9]+% tests passed' "$work/dpkg-buildpackage.log" | sed 's/^/Package build: /' ||
    fail "the package build ran no test"
changes=$(echo "$work"/deb/varnel_*.changes)
[[ -f $changes ]] || fail "dpkg-buildpackage made no .changes file"
for package in "${debian_packages[@]}"; do
    deb=$(echo "$work/deb/${package}_${changelog_version}_"*.deb)
    [[ -f $deb ]] || fail "no package $package was built"
    echo "$(basename "$deb"):"
    dpkg-deb --contents "$deb" |
        awk '$6 !~ /\/$/ { line = "  " $6; if ($7 == "->") line = line " -> " $8; print line }'
done

stage "lintian"
lintian --fail-on error "$changes" || fail "lintian found errors"
echo "lintian: no errors."

stage "Hosts against the installed packages"
if [[ $(id -u) -ne 0 ]]; then
    echo "Not root: installing the packages skipped."
else
    for package in "${debian_packages[@]}"; do
        if package_installed "$package"; then
            fail "$package is installed already; remove it first (apt-get purge ${debian_packages[*]})"
        fi
    done
    # README's command, as it stands there, in the folder where
    # dpkg-buildpackage ran; apt-get takes "yes" and "no recommends" from a
    # configuration of its own here, sudo is not needed as root.
    install_line=$(grep -E '^sudo apt-get install .*\.deb' README.md) ||
        fail "README.md gives no 'sudo apt-get install ...deb' line"
    [[ $(wc -l <<<"$install_line") -eq 1 ]] || fail "README.md gives more than one apt-get install line"
    printf 'APT::Get::Assume-Yes "true";\nAPT::Install-Recommends "false";\nquiet "1";\n' >"$work/apt.conf"
    echo "Installing with README.md's command: $install_line"
    packages_installed=yes
    (
        cd "$source"
        # shellcheck disable=SC2317 # called by the line that eval runs
        sudo() { "$@"; }
        export APT_CONFIG=$work/apt.conf DEBIAN_FRONTEND=noninteractive
        eval "$install_line"
    ) >"$work/apt.log" 2>&1 </dev/null ||
        { cat "$work/apt.log"; fail "the packages do not install with README.md's command"; }
    for package in "${debian_packages[@]}"; do
        package_installed "$package" || fail "README.md's command did not install $package"
    done
    expect_output "$expected_hash  $key" varnel-keyhash "$key"
    echo "varnel-keyhash from its package: $expected_hash"
    man -w varnel-keyhash >/dev/null || fail "man finds no page for varnel-keyhash"
    # Each shell finds the completion where the package put it, and it
    # completes the tool's options.
    # shellcheck disable=SC2016 # expanded by the shells started here
    bash -c 'source /usr/share/bash-completion/bash_completion
        _completion_loader varnel-keyhash
        COMP_WORDS=(varnel-keyhash --bl); COMP_CWORD=1; COMP_LINE="varnel-keyhash --bl"; COMP_POINT=${#COMP_LINE}
        "$(complete -p varnel-keyhash | sed -E "s/.*-F ([^ ]+).*/\1/")" varnel-keyhash --bl varnel-keyhash
        [[ " ${COMPREPLY[*]} " == *" --block "* ]]' ||
        fail "bash does not complete varnel-keyhash's options from the installed completion"
    # shellcheck disable=SC2016
    HOME=$work zsh -fc 'autoload -Uz compinit && compinit -u -d "$HOME/zcompdump" && (( $+_comps[varnel-keyhash] ))' ||
        fail "zsh does not find the installed completion of varnel-keyhash"
    # The hosts of tests/consumers/, as the test suite builds them against an
    # installed copy, here against the system's.
    for mode in cmake-package pkg-config; do
        cmake -DMODE=$mode -DWORK="$work/hosts-system/$mode" -DSOURCE_DIR="$PWD" -DVERSION="$version" \
            -DQT_MAJOR=5 -P tests/consumers/HostTest.cmake
    done
    # The hosts of the C library, with the system's varnel-c.pc, CMake
    # package and Python module (python3-varnel).
    rustc=$(command -v rustc || echo "$HOME/.cargo/bin/rustc")
    for host in c99 cmake rust mono python; do
        cmake -DHOST=$host -DWORK="$work/hosts-system/c-$host" -DSOURCE_DIR="$PWD" -DVERSION="$version" \
            -DPYTHON_MODULE=installed -DGCC="$(command -v gcc)" -DRUSTC="$rustc" -DMCS="$(command -v mcs)" \
            -DMONO="$(command -v mono)" -DPYTHON="$system_python" -DREADELF="$(command -v readelf)" \
            -P tests/consumers/c-interface/CHostTest.cmake
    done
    # The module's own tests, against the installed module and library.
    python_tests=$PWD/python/tests
    (cd "$work" && PYTHONDONTWRITEBYTECODE=1 VARNEL_EXPECTED_VERSION="$version" \
        "$system_python" -m pytest -q -p no:cacheprovider "$python_tests") ||
        fail "the Python module's tests fail against python3-varnel"
    "$system_python" -c 'import varnel, sys; sys.exit(not varnel.__file__.startswith("/usr/lib/python3/"))' ||
        fail "the tests did not take the installed python3-varnel"
fi

echo
echo "Packaging stages passed."
