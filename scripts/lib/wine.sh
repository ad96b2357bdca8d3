# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=sh
#
# How the project runs Windows programs under Wine; sourced (POSIX sh) by the
# wrapper that cmake/Wine.cmake writes into a Windows build folder, through
# which ctest and gtest_discover_tests() start every cross-built program, and
# by tests/windows/check-sdk-archive.sh, which runs programs from the SDK
# archive:
#
#   . scripts/lib/wine.sh
#   varnel_wine_environment PREFIX
#   varnel_wine_session WINE WINESERVER [FLOCK]
#   exec "$WINE" PROGRAM ...

# varnel_wine_environment PREFIX: the environment of every Wine run, in the
# Wine prefix PREFIX (made if it is not there; wineboot fills it on first use).
#  - WINEDEBUG=-all keeps Wine's own diagnostics out of test output.
#  - WINEDLLOVERRIDES keeps a new prefix from offering to install Mono/Gecko.
#  - Wine turns Windows (UTF-16) file names into Unix ones with the locale's
#    character set; under the C/POSIX locale any non-ASCII name fails
#    (_wfopen returns NULL), so a non-UTF-8 locale is replaced by C.UTF-8.
varnel_wine_environment() {
    WINEPREFIX=$1
    WINEDEBUG=-all
    WINEDLLOVERRIDES='mscoree,mshtml='
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
    case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
        *.UTF-8 | *.utf8 | *.UTF8 | *.utf-8) ;;
        *) LC_ALL=C.UTF-8 && export LC_ALL ;;
    esac
    mkdir -p "$WINEPREFIX"
}

# varnel_wine_session WINE WINESERVER [FLOCK]: makes sure the Wine session of
# $WINEPREFIX runs before a program whose output is read.
# The first Wine program of a session starts the wineserver and Wine's
# service processes (services.exe, explorer.exe, ...), which inherit its
# stdout/stderr and live until the wineserver quits. A caller that reads the
# output to the end (ctest, gtest_discover_tests, $(...)) would wait for them,
# a few seconds per program. So the session is started first, detached from
# our output, under a lock (programs run in parallel), and kept for 30 s of
# idleness.
varnel_wine_session() {
    (
        "${3:-flock}" 9
        # (9>&-: the long-lived processes must not inherit, and so hold, the lock)
        if "$2" -p30 </dev/null >/dev/null 2>&1 9>&-; then
            "$1" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
        fi
    ) 9>"$WINEPREFIX/.varnel-session.lock"
}
