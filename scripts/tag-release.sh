#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Tags the release that the tree states, on the commit it is at: an annotated
# tag v<version>, with the project's version of CMakeLists.txt, once
# debian/changelog names the same release and nothing is left uncommitted.
# It does not push the tag. The tag is what docs/releases.md checks out to
# verify a release; the moment of the tagged commit is its SOURCE_DATE_EPOCH.
#
#   scripts/tag-release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

version=$(project_version <CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
[[ ${changelog_version%-*} == "$version" ]] ||
    fail "debian/changelog is at $changelog_version, the project at $version: add a changelog entry (dch -v $version-1)"
[[ -z $(git status --porcelain --untracked-files=no) ]] || fail "the tree has uncommitted changes"
tag=v$version
if git rev-parse -q --verify "refs/tags/$tag" >/dev/null; then
    fail "$tag exists already, at $(git rev-parse --short "$tag^{commit}")"
fi

git tag -a "$tag" -m "libVarnel $version"
echo "Tagged $tag at $(git rev-parse --short HEAD) (SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$tag")); publish it with: git push origin $tag"
