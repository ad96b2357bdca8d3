#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
#
# Checks that the release files are reproducible: builds each of them twice
# from this tree with one SOURCE_DATE_EPOCH, the second time in another
# folder (at another depth), with another umask, locale and time zone, with
# another host name where a UTS namespace can be had, and later in the day;
# then compares the results byte for byte. On a difference it shows what
# differs with diffoscope and fails.
#   linux    the installed files (cmake --install into a staging folder)
#   debian   the .deb files (dpkg-buildpackage in two copies of the tree)
#   windows  the installed Windows SDK and libVarnel-<version>-windows-x86-x64.zip
#   source   the upstream source tarball (scripts/make-source-tarball.sh) of
#            the last commit and of the work tree
# Only what is compared is built: no tests. VARNEL_JOBS sets how many jobs
# the builds use (default: the number of cores, at most 8).
#
#   scripts/test-reproducible.sh [linux] [debian] [windows] [source]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
use_jobs
if [[ $jobs_given == no ]] && ((jobs > 8)); then
    jobs=8
fi
root=$PWD
out=$root/build-test/reproducible
kinds=("${@:-linux debian windows source}")
read -r -a kinds <<<"${kinds[*]}"

# One moment for both builds: the last commit's, unless the caller gives one.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
        SOURCE_DATE_EPOCH=$(date -r CMakeLists.txt +%s)
fi
export SOURCE_DATE_EPOCH

scripts/install-deps.sh build debian reproducible
for kind in "${kinds[@]}"; do
    case $kind in
        linux | debian | source) ;;
        windows)
            scripts/windows/install-toolchain.sh
            scripts/windows/build-deps.sh
            ;;
        *) fail "unknown kind '$kind' (linux, debian, windows, source)" ;;
    esac
done

# The two builds' folders and settings.
folders=(first "second/at/another/depth")
umasks=(0022 0002)
locales=(C.UTF-8 C)
zones=(Etc/GMT+12 Etc/GMT-14)
hostnames=(varnel-build-one varnel-build-two)
can_rename_host=no
if [[ $(id -u) -eq 0 ]] && unshare --uts true 2>/dev/null; then
    can_rename_host=yes
fi

# varied N COMMAND...: runs COMMAND with the settings of build N.
varied() {
    local n=$1
    shift
    local settings=(env -u LANGUAGE LC_ALL="${locales[n]}" LANG="${locales[n]}" TZ="${zones[n]}")
    if [[ $can_rename_host == yes ]]; then
        # shellcheck disable=SC2016 # the inner shell expands them
        (umask "${umasks[n]}" && unshare --uts /bin/sh -c 'hostname "$0" && exec "$@"' \
            "${hostnames[n]}" "${settings[@]}" "$@")
    else
        (umask "${umasks[n]}" && "${settings[@]}" "$@")
    fi
}

# logged N LOG WHAT COMMAND...: runs COMMAND with the settings of build N,
# its output added to LOG; when it fails, shows the end of LOG and fails
# with "WHAT failed".
logged() {
    local n=$1 log=$2 what=$3
    shift 3
    varied "$n" "$@" >>"$log" 2>&1 || { tail -n 40 "$log"; fail "$what failed"; }
}

# build_tree N DIR WHAT CMAKE-ARGUMENTS...: configures this tree in DIR/build
# with CMAKE-ARGUMENTS and builds it, with the settings of build N and the
# output in DIR.log.
build_tree() {
    local n=$1 dir=$2 what=$3
    shift 3
    logged "$n" "$dir.log" "$what" cmake -S . -B "$dir/build" "$@"
    logged "$n" "$dir.log" "$what" cmake --build "$dir/build" -j"$jobs"
}

# build_KIND N DIR: build N of a kind, its output in DIR.log and what is
# compared in DIR/result.
build_linux() {
    local n=$1 dir=$2 what="Linux build $(($1 + 1))"
    build_tree "$n" "$dir" "$what" -DVARNEL_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/opt/varnel
    logged "$n" "$dir.log" "$what" env DESTDIR="$dir/result" cmake --install "$dir/build"
}

build_debian() {
    local n=$1 dir=$2
    copy_tree "$dir/varnel"
    (cd "$dir/varnel" && logged "$n" "$dir.log" "Debian build $((n + 1))" \
        env DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b)
    mkdir -p "$dir/result"
    mv "$dir"/*.deb "$dir/result/"
}

build_windows() {
    local n=$1 dir=$2 what="Windows build $(($1 + 1))"
    build_tree "$n" "$dir" "$what" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/i686-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=OFF
    logged "$n" "$dir.log" "$what" cmake --build "$dir/build" --target win32_archive
    mkdir -p "$dir/result"
    mv "$dir/build/sdk-stage" "$dir/result/installed"
    mv "$dir/build"/libVarnel-*.zip "$dir/build/SHA256SUMS" "$dir/result/"
}

build_source() {
    local n=$1 dir=$2
    logged "$n" "$dir.log" "Source tarball $((n + 1))" scripts/make-source-tarball.sh --output "$dir/result/commit" HEAD
    logged "$n" "$dir.log" "Source tarball $((n + 1))" scripts/make-source-tarball.sh --output "$dir/result/work-tree" \
        --work-tree
}

# Each kind's heading, and the name of what it compares.
declare -A headings=([linux]="Linux: installed files" [debian]="Debian packages"
    [windows]="Windows: installed SDK and archive" [source]="Upstream source tarballs")
declare -A results=([linux]="Linux installed files" [debian]="Debian packages" [windows]="Windows SDK and archive"
    [source]="Source tarballs")

# manifest DIR: type, mode, link target and SHA-256 of every file below DIR.
# Folders count by their names only: their modes follow the user's umask, as
# for any installation.
manifest() {
    (
        cd "$1"
        find . ! -type d -printf '%y %m %p %l\n' | LC_ALL=C sort
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum
        find . -type d | LC_ALL=C sort
    )
}

# compare LABEL DIR1 DIR2: the two results must be the same.
compare() {
    local label=$1 a=$2 b=$3
    manifest "$a" >"$a.manifest"
    manifest "$b" >"$b.manifest"
    if ! cmp -s "$a.manifest" "$b.manifest"; then
        echo "$label: the two builds differ:"
        diff "$a.manifest" "$b.manifest" || true
        diffoscope --no-progress --text-color=never "$a" "$b" || true
        fail "$label is not reproducible"
    fi
    local sums=$out/${label// /-}.sha256
    (cd "$a" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum) >"$sums"
    echo "$label: both builds are identical ($(wc -l <"$sums") files, SHA-256 of each in $sums):"
    grep -E '(\.(dll|exe|a|lib|zip|deb|tar\.xz)|\.so\.[0-9.]+|/bin/varnel-keyhash|SHA256SUMS)$' "$sums" | sed 's/^/  /'
}

rm -rf "$out"
mkdir -p "$out"
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
echo "Build 1: folder ${folders[0]}, umask ${umasks[0]}, LC_ALL=${locales[0]}, TZ=${zones[0]}"
echo "Build 2: folder ${folders[1]}, umask ${umasks[1]}, LC_ALL=${locales[1]}, TZ=${zones[1]}"
[[ $can_rename_host == yes ]] && echo "Host names: ${hostnames[*]}"

for kind in "${kinds[@]}"; do
    stage "${headings[$kind]}"
    for n in 0 1; do
        dir=$out/$kind/${folders[n]}
        mkdir -p "$dir"
        "build_$kind" "$n" "$dir"
    done
    compare "${results[$kind]}" "$out/$kind/${folders[0]}/result" "$out/$kind/${folders[1]}/result"
done

echo
echo "Reproducibility checks passed."
