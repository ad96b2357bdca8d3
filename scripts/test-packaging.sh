#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks libVarnel as other people's builds take it in:
#  1. installs it with DESTDIR into a temporary prefix and checks what lands
#     there, the man page and the installed tool;
#  2. checks that hosts asking for another release or the other Qt major
#     version are turned away by that copy;
#  3. builds the Debian packages in a temporary copy of the tree; makes the
#     upstream tarball of the tree and the Debian source package, and checks
#     that the unpacked source package builds the same binary packages;
#     checks them with lintian, and in a throwaway root (a mount namespace
#     whose /usr, /etc, /var and /opt are overlaid: scripts/lib/throwaway-root.sh)
#     installs them with the command README.md gives and runs the autopkgtest
#     tests (debian/tests: the hosts and the tool against the installed
#     packages) with autopkgtest's null runner
#     (scripts/lib/installed-packages-check.sh); what the system has
#     installed is neither needed nor touched.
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
cleanup() {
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
share/varnel-c/VarnelNative.cs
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

# Installed for a user (~/.local, here a home of the test's own), bash finds
# the completion by itself, and zsh with the fpath line of README.md alone
# (which of them finds it without help is told only where the system has no
# completion of the tool of its own).
home=$work/home
mkdir -p "$home"
ln -s "$prefix" "$home/.local"
fpath_line=$(grep -E '^fpath=\(' README.md) || fail "README.md gives no fpath line for zsh"
# shellcheck disable=SC2016 # expanded by the shells started here
zsh_finds_completion='autoload -Uz compinit && compinit -u -d "$HOME/zcompdump" && (( $+_comps[varnel-keyhash] ))'
if [[ ! -e /usr/share/bash-completion/completions/varnel-keyhash &&
      ! -e /usr/share/zsh/vendor-completions/_varnel-keyhash ]]; then
    # shellcheck disable=SC2016
    HOME=$home bash -c 'source /usr/share/bash-completion/bash_completion
        _completion_loader varnel-keyhash; complete -p varnel-keyhash >/dev/null' ||
        fail "bash does not find the completion of a tool installed in ~/.local"
    if HOME=$home zsh -fc "$zsh_finds_completion"; then
        fail "zsh finds the completion in ~/.local without the fpath line: README.md need not give it"
    fi
fi
HOME=$home zsh -fc "$fpath_line; rm -f \"\$HOME/zcompdump\"; $zsh_finds_completion" ||
    fail "zsh does not find the completion in ~/.local with README.md's line: $fpath_line"
echo "Completion of a user's install: bash by itself, zsh with: $fpath_line"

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
lib/pkgconfig/varnel-c.pc
share/varnel-c/VarnelNative.cs"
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
# (debian/ as it is before the build, for the source package below)
cp -R "$source/debian" "$work/debian"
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
# The pages that each package carries (compressed by Debian's rules where
# they are large): package | pages.
for docs in "libvarnel-dev|README.md" "libvarnel-c-dev|README.md c-api.md" "python3-varnel|README.md c-api.md" \
            "varnel-keyhash|README.md tool.md"; do
    package=${docs%%|*}
    contents=$(dpkg-deb --contents "$(echo "$work/deb/${package}_${changelog_version}_"*.deb)")
    for page in ${docs#*|}; do
        grep -qE " \./usr/share/doc/$package/$page(\.gz)?$" <<<"$contents" ||
            fail "$package does not install $page in /usr/share/doc/$package"
    done
done

stage "Debian source package"
# The upstream tarball of the tree, as scripts/make-source-tarball.sh makes
# it for a release, and the source package of its unpacked tree with the
# tree's debian/ (the tarball has none); unpacked again, the source package
# builds the binary packages above (without the test suite, which changes no
# byte of them), byte for byte.
source_package=$work/source-package
scripts/make-source-tarball.sh --work-tree --output "$source_package" | sed 's/^/  /'
tar -xf "$source_package/varnel-$version.tar.xz" -C "$source_package"
cp -R "$work/debian" "$source_package/varnel-$version/"
(cd "$source_package/varnel-$version" && dpkg-source -b .) >"$work/dpkg-source.log" 2>&1 ||
    { cat "$work/dpkg-source.log"; fail "dpkg-source -b does not build the source package"; }
dsc=$source_package/varnel_$changelog_version.dsc
[[ -f $dsc ]] || fail "dpkg-source -b made no $(basename "$dsc")"
echo "Source package: $(cd "$source_package" && echo varnel_"$changelog_version".*)"
rebuilt=$work/rebuilt
mkdir -p "$rebuilt"
dpkg-source -x "$dsc" "$rebuilt/varnel-$version" >"$work/dpkg-source-x.log" 2>&1 ||
    { cat "$work/dpkg-source-x.log"; fail "dpkg-source -x does not unpack $(basename "$dsc")"; }
if ! (cd "$rebuilt/varnel-$version" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
        dpkg-buildpackage -us -uc -b >"$work/dpkg-buildpackage-source.log" 2>&1); then
    tail -n 60 "$work/dpkg-buildpackage-source.log"
    fail "dpkg-buildpackage fails in the unpacked source package"
fi
for deb in "$work"/deb/*.deb; do
    if ! cmp -s "$deb" "$rebuilt/${deb##*/}"; then
        diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$rebuilt/${deb##*/}" 2>&1) || true
        fail "the source package builds another ${deb##*/} than the tree"
    fi
done
[[ $(cd "$rebuilt" && echo *.deb) == "$(cd "$work/deb" && echo *.deb)" ]] ||
    fail "the source package builds other packages than the tree: $(cd "$rebuilt" && echo *.deb)"
echo "The unpacked source package builds the same $(cd "$rebuilt" && echo *.deb | wc -w) packages, byte for byte."

stage "lintian"
lintian --fail-on error "$changes" "$dsc" || fail "lintian found errors"
echo "lintian: no errors."

stage "Hosts against the installed packages"
if [[ $(id -u) -ne 0 ]]; then
    echo "Not root: installing the packages skipped."
else
    # In a throwaway root, so that the check runs the same whether or not the
    # packages are installed, and leaves the system as it found it.
    dpkg_status=$(sha256sum /var/lib/dpkg/status)
    scripts/lib/throwaway-root.sh "$work/root" scripts/lib/installed-packages-check.sh \
        "$work" "$source" "$dsc" "$key" "$expected_hash" "${debian_packages[@]}"
    [[ $(sha256sum /var/lib/dpkg/status) == "$dpkg_status" ]] ||
        fail "the check changed what the system has installed"
fi

echo
echo "Packaging stages passed."
