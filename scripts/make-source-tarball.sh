#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the upstream source tarball of a release: varnel-<version>.tar.xz,
# the tree of the release's tag v<version> (or of the commit REF names) in
# one folder varnel-<version>/, but for debian/, which the Debian source
# package carries in a tarball of its own; and beside it
# varnel_<version>.orig.tar.xz, a link to it under the name that dpkg-source
# looks for the upstream tarball of the Debian source package by. The tarball is reproducible: its entries
# are sorted by name, owned by root, with modes that say only whether a file
# is executable, and dated at the commit's time (SOURCE_DATE_EPOCH); tar and
# xz run with fixed settings, so one commit gives the same bytes on every
# machine with Debian 12's tar and xz.
#
#   scripts/make-source-tarball.sh [--output DIR] [REF]
#   scripts/make-source-tarball.sh [--output DIR] --work-tree
#
# DIR is by default the folder above the tree, where `dpkg-source -b .` in the
# tree finds the upstream tarball. REF is by default v<version> of the
# release that CMakeLists.txt states. --work-tree takes the files of the work
# tree instead (those git tracks or would track, uncommitted changes
# included), dated at SOURCE_DATE_EPOCH or else at the last commit: what the
# packaging check builds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

output=..
ref=
work_tree=no
while (($#)); do
    case $1 in
        --output) output=${2:?--output needs a folder}; shift 2 ;;
        --work-tree) work_tree=yes; shift ;;
        -*) fail "unknown option $1 (--output DIR, --work-tree)" ;;
        *) ref=$1; shift ;;
    esac
done
[[ $work_tree == no || -z $ref ]] || fail "--work-tree takes no REF"

stage_dir=$(mktemp -d)
trap 'rm -rf "$stage_dir"' EXIT
if [[ $work_tree == yes ]]; then
    version=$(project_version <CMakeLists.txt)
    epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    top=varnel-$version
    copy_tree "$stage_dir/$top"
    rm -rf "${stage_dir:?}/$top/debian"
    what="the work tree"
else
    if [[ -z $ref ]]; then
        ref=v$(project_version <CMakeLists.txt)
        git rev-parse -q --verify "refs/tags/$ref" >/dev/null ||
            fail "there is no tag $ref: tag the release first (scripts/tag-release.sh), or name a commit"
    fi
    commit=$(git rev-parse -q --verify "$ref^{commit}") || fail "$ref names no commit"
    version=$(git show "$commit:CMakeLists.txt" | project_version)
    epoch=$(git log -1 --format=%ct "$commit")
    top=varnel-$version
    git archive --format=tar --prefix="$top/" "$commit" ':(exclude)debian' | tar -xf - -C "$stage_dir"
    what="$ref ($(git rev-parse --short "$commit"))"
fi

mkdir -p "$output"
tarball=$output/$top.tar.xz
LC_ALL=C tar --sort=name --format=posix \
    --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime \
    --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --mode=u+rw,go=rX \
    -C "$stage_dir" -cf - "$top" | xz -9 --threads=1 -c >"$tarball.part"
chmod 0644 "$tarball.part"
mv "$tarball.part" "$tarball"
ln -sfn "$top.tar.xz" "$output/varnel_$version.orig.tar.xz"
echo "$tarball: $what, SOURCE_DATE_EPOCH=$epoch"
echo "$output/varnel_$version.orig.tar.xz -> $top.tar.xz"
