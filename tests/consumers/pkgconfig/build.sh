#!/bin/sh
# Builds the host application with one plain compiler call that takes every
# flag from pkg-config's file of libVarnel: varnel (the Qt 5 build, the
# default) or varnel-qt6. Set PKG_CONFIG_PATH when libVarnel is not
# installed in a default place; LDFLAGS are added at the end.
#
#   tests/consumers/pkgconfig/build.sh OUTPUT [PKG-CONFIG-NAME]
set -eu
[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "usage: $0 OUTPUT [PKG-CONFIG-NAME]" >&2; exit 2; }
here=$(dirname "$0")
flags=$(pkg-config --cflags --libs "${2:-varnel}")
# -fPIC: Qt's headers refuse code built otherwise (Qt is built with
# -reduce-relocations); its CMake targets add it, its .pc files do not.
# shellcheck disable=SC2086
exec "${CXX:-c++}" -fPIC -o "$1" "$here/../keyhash-host.cpp" $flags ${LDFLAGS:-}
