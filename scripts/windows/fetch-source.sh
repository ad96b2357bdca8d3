# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# Sourced by build-deps.sh: downloads Debian source packages.
#
#   fetch_source PACKAGE   prints the version it made sure is in $SRC
#
# That is the newest version the apt indices list. When it cannot be
# downloaded, the build fails: a release must not ship an older OpenSSL or Qt
# than the archive offers (and than its notices would suggest). For
# development, VARNEL_ALLOW_OLDER_SOURCES=1 takes the newest older version
# that is already downloaded or can be, with a warning.
#
# Uses $SRC (download folder) and $LOGS (one log per download attempt), and
# warn and fail of scripts/lib/common.sh, which the caller has sourced.

# Newest-first (dpkg ordering) list of the versions of source package $1
# that the apt indices know.
source_versions() {
    local v i out=()
    while read -r v; do
        i=0
        while ((i < ${#out[@]})) && dpkg --compare-versions "${out[i]}" gt "$v"; do i=$((i + 1)); done
        out=("${out[@]:0:i}" "$v" "${out[@]:i}")
    done < <(apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u)
    if ((${#out[@]})); then printf '%s\n' "${out[@]}"; fi
}

# Downloads version $2 of source package $1 into $SRC unless it is there.
source_present_or_fetched() {
    local pkg="$1" v="$2" dsc="$SRC/${1}_${2#*:}.dsc"
    [[ -f "$dsc" ]] && return 0
    local apt_opts=(-q --download-only -o Acquire::Retries=3)
    # As root apt would try to download as user _apt, who cannot write here.
    if [[ "$(id -u)" -eq 0 ]]; then apt_opts+=(-o APT::Sandbox::User=root); fi
    (cd "$SRC" && apt-get source "${apt_opts[@]}" "$pkg=$v") >"$LOGS/fetch-$pkg-$v.log" 2>&1 &&
        [[ -f "$dsc" ]]
}

fetch_source() {
    local pkg="$1" v newest versions
    versions="$(source_versions "$pkg")"
    [[ -n "$versions" ]] || fail "no source package '$pkg' in the apt indices (deb-src missing? run scripts/windows/install-toolchain.sh)"
    newest="$(head -n1 <<<"$versions")"
    while read -r v; do
        if source_present_or_fetched "$pkg" "$v"; then
            [[ "$v" == "$newest" ]] ||
                warn "building $pkg $v, older than the newest $newest (VARNEL_ALLOW_OLDER_SOURCES=1)"
            echo "$v"; return 0
        fi
        if [[ "${VARNEL_ALLOW_OLDER_SOURCES:-0}" != 1 ]]; then
            fail "$pkg $v, the newest version the archive lists, could not be downloaded (see $LOGS/fetch-$pkg-$v.log); run again, or set VARNEL_ALLOW_OLDER_SOURCES=1 to build an older one (not for a release)"
        fi
        warn "$pkg $v is listed but could not be downloaded (see $LOGS/fetch-$pkg-$v.log); trying an older version"
    done <<<"$versions"
    fail "could not download any version of source package '$pkg'"
}
