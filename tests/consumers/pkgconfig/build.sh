#!/bin/sh
# Builds the host application with one plain compiler call that takes every
# flag from pkg-config's varnel.pc. Set PKG_CONFIG_PATH when libVarnel is not
# installed in a default place; LDFLAGS are added at the end.
#
#   tests/consumers/pkgconfig/build.sh OUTPUT
set -eu
[ $# -eq 1 ] || { echo "usage: $0 OUTPUT" >&2; exit 2; }
here=$(dirname "$0")
flags=$(pkg-config --cflags --libs varnel)
# -fPIC: Qt's headers refuse code built otherwise (Qt is built with
# -reduce-relocations); its CMake targets add it, its .pc files do not.
# shellcheck disable=SC2086
exec "${CXX:-c++}" -fPIC -o "$1" "$here/../keyhash-host.cpp" $flags ${LDFLAGS:-}
