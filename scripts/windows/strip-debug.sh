#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Removes the debug sections of Windows modules (DLLs and programs), keeping
# everything else of them, their PE time stamp included: strip writes
# SOURCE_DATE_EPOCH into the PE header, or the current time when that is not
# set, so it is handed the module's own time stamp. A module stripped twice
# is the same file.
#
#   strip-debug.sh STRIP FILE [OUTPUT]     (without OUTPUT: FILE in place)
set -euo pipefail

if (($# < 2 || $# > 3)); then
    echo "usage: strip-debug.sh STRIP FILE [OUTPUT]" >&2
    exit 2
fi
strip=$1 file=$2 output=${3:-$2}

# The PE header starts at the offset stored at byte 60 ("PE\0\0", then the
# COFF header, whose time stamp is its third field, at byte 8).
header=$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')
signature=$(od -An -c -j"$header" -N2 "$file" | tr -d ' ')
if [[ -z $header || $signature != PE ]]; then
    echo "strip-debug: $file is not a Windows module" >&2
    exit 1
fi
time_stamp=$(od -An -tu4 -j$((header + 8)) -N4 "$file" | tr -d ' ')

SOURCE_DATE_EPOCH=$time_stamp "$strip" --strip-debug -o "$output.part" "$file"
chmod --reference="$file" "$output.part"
mv -f "$output.part" "$output"
