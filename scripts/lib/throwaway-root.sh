#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command in a throwaway root: a private mount namespace in which the
# system's folders that package installs write to (/usr, /etc, /var, /opt)
# are overlaid with empty folders under STATE. Whatever the command installs
# or removes lands there and is gone when the command ends; the system, its
# dpkg state included, stays as it was, for every other process too. /tmp and
# the project's own folders are the system's, so the command's results stay.
# Needs root (mount namespaces and overlayfs).
#
#   throwaway-root.sh STATE COMMAND [ARGUMENT...]
set -euo pipefail

overlaid=(/usr /etc /var /opt)

if [[ ${1:-} == --inside ]]; then
    shift
    state=$1
    shift
    for folder in "${overlaid[@]}"; do
        [[ -d $folder ]] || continue
        upper=$state/${folder#/}
        mkdir -p "$upper/upper" "$upper/work"
        mount -t overlay overlay -o "lowerdir=$folder,upperdir=$upper/upper,workdir=$upper/work" "$folder"
    done
    exec "$@"
fi

if [[ $# -lt 2 ]]; then
    echo "usage: throwaway-root.sh STATE COMMAND [ARGUMENT...]" >&2
    exit 2
fi
state=$(realpath "$1")
shift
for folder in "${overlaid[@]}"; do
    case $state/ in
        "$folder"/*) echo "throwaway-root.sh: STATE may not lie in $folder, which is overlaid" >&2; exit 2 ;;
    esac
done
mkdir -p "$state"
exec unshare --mount --propagation private -- "$0" --inside "$state" "$@"
