#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
#
# Which source version build-deps.sh builds (scripts/windows/fetch-source.sh):
# the newest one the apt indices list, or a failure when it cannot be
# downloaded, unless VARNEL_ALLOW_OLDER_SOURCES=1 allows an older one.
# apt-cache and apt-get are stand-ins that list, and serve, the versions a
# case names.
#
#   fetch-source-test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
rm -rf "$work"
mkdir -p "$work/bin"

cat >"$work/bin/apt-cache" <<'EOF'
#!/bin/sh
# apt-cache showsrc --only-source PACKAGE: one stanza per listed version.
for v in $LISTED; do printf 'Package: %s\nVersion: %s\n\n' "$3" "$v"; done
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
# apt-get source [options] PACKAGE=VERSION: writes the .dsc of a version
# that the case serves, fails for any other.
for arg; do :; done
pkg=${arg%%=*} v=${arg#*=}
case " $SERVED " in
*" $v "*) echo "Format: 3.0 (quilt)" >"${pkg}_${v#*:}.dsc" ;;
*) echo "E: Failed to fetch ${pkg}_${v#*:}.dsc  404  Not Found" >&2; exit 100 ;;
esac
EOF
chmod +x "$work/bin/apt-cache" "$work/bin/apt-get"

# name | listed | served | already downloaded | VARNEL_ALLOW_OLDER_SOURCES | result
cases='
newest is served                 | 3.0.20-1 3.0.22-1 | 3.0.20-1 3.0.22-1 |          |   | 3.0.22-1
newest downloaded before         | 3.0.20-1 3.0.22-1 |                   | 3.0.22-1 |   | 3.0.22-1
newest missing: no older one     | 3.0.20-1 3.0.22-1 | 3.0.20-1          |          |   | fails
newest missing, older downloaded | 3.0.20-1 3.0.22-1 |                   | 3.0.20-1 |   | fails
newest missing, switch set       | 3.0.20-1 3.0.22-1 | 3.0.20-1          |          | 1 | 3.0.20-1
switch set, newest is served     | 3.0.20-1 3.0.22-1 | 3.0.20-1 3.0.22-1 |          | 1 | 3.0.22-1
order is dpkg order, not text    | 3.0.9-1 3.0.10-1  | 3.0.9-1 3.0.10-1  |          |   | 3.0.10-1
nothing served, switch set       | 3.0.20-1 3.0.22-1 |                   |          | 1 | fails
nothing listed                   |                   |                   |          | 1 | fails
'

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

failures=0 count=0
while IFS='|' read -r name listed served present allow expected; do
    name=$(trim "$name")
    [[ -n $name ]] || continue
    count=$((count + 1))
    expected=$(trim "$expected")
    dir=$work/case$count
    mkdir -p "$dir/src" "$dir/logs"
    for v in $present; do echo "Format: 3.0 (quilt)" >"$dir/src/openssl_${v#*:}.dsc"; done
    set +e
    got=$(
        cd "$dir" &&
            PATH="$work/bin:$PATH" LISTED="$listed" SERVED="$served" VARNEL_ALLOW_OLDER_SOURCES="$(trim "$allow")" \
                SRC="$dir/src" LOGS="$dir/logs" bash -c '
                    set -euo pipefail
                    source "$1/scripts/lib/common.sh"
                    # (a failure marked, to tell it from any other exit)
                    fail() { echo "ERROR: $*" >&2; exit 1; }
                    source "$1/scripts/windows/fetch-source.sh"
                    fetch_source openssl' build-deps "$source_dir" 2>"$dir/stderr"
    )
    rc=$?
    set -e
    if [[ $expected == fails ]]; then
        [[ $rc -ne 0 && -z $got ]] && grep -q ERROR "$dir/stderr" && continue
    else
        # An older version than listed is built only with a warning that says so.
        newest=$(tr ' ' '\n' <<<"$listed" | sort -V | tail -n1)
        [[ $rc -eq 0 && $got == "$expected" && -f $dir/src/openssl_$expected.dsc ]] &&
            { [[ $expected == "$newest" ]] || grep -q "WARNING: building openssl $expected" "$dir/stderr"; } &&
            continue
    fi
    echo "FAIL: $name: expected $expected, got '$got' (exit $rc); stderr:" >&2
    sed 's/^/    /' "$dir/stderr" >&2
    failures=$((failures + 1))
done <<<"$cases"

echo "$((count - failures)) passed, $failures failed"
((failures == 0))
