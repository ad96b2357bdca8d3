#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Removes the debug sections of Windows modules (DLLs and programs) in place,
# keeping everything else of them, their PE time stamp included: strip writes
# SOURCE_DATE_EPOCH into the PE header, or the current time when that is not
# set, so it is handed each module's own time stamp. A module stripped twice
# is the same file.
#
#   strip-debug.sh STRIP PATH...   (a PATH that is a folder: each of its
#                                   .dll and .exe files)
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../lib/common.sh"

if (($# < 2)); then
    echo "usage: strip-debug.sh STRIP PATH..." >&2
    exit 2
fi
strip=$1
shift

# The PE header starts at the offset stored at byte 60 ("PE\0\0", then the
# COFF header, whose time stamp is its third field, at byte 8).
strip_module() {
    local file=$1 header signature time_stamp
    header=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ') || header=
    [[ -n $header ]] && signature=$(od -An -c -j"$header" -N2 "$file" | tr -d ' ')
    [[ -n $header && ${signature:-} == PE ]] || fail "$file is not a Windows module"
    time_stamp=$(od -An -tu4 -j$((header + 8)) -N4 "$file" | tr -d ' ')
    SOURCE_DATE_EPOCH=$time_stamp "$strip" --strip-debug -o "$file.part" "$file"
    chmod --reference="$file" "$file.part"
    mv -f "$file.part" "$file"
}

shopt -s nullglob nocaseglob
for path; do
    if [[ -d $path ]]; then
        for file in "$path"/*.dll "$path"/*.exe; do strip_module "$file"; done
    else
        strip_module "$path"
    fi
done
