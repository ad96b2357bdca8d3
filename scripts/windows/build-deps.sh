#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the Windows dependencies from Debian's own source packages
# into a cache folder outside the source tree:
#   - OpenSSL 3.0 (source package openssl), always without the uplink layer
#     and with its configuration and module folders under C:\Program Files:
#       32-bit: a shared libcrypto (libcrypto-3.dll, which libVarnel.dll
#               imports) and, apart from it, a static one (libcrypto.a)
#       64-bit: a static libcrypto only
#     The static ones are for DLLs that carry libcrypto inside them.
#   - Qt 5 Core (source package qtbase-opensource-src), 32-bit only:
#     QtCore + moc/rcc/qmake
# Layout, under ${VARNEL_DEPS_CACHE:-$HOME/.cache/varnel}/:
#   mingw-i686/prefix/          shared libcrypto, Qt 5 Core and the MinGW
#                               run-time DLLs (VARNEL_DEPS_PREFIX of
#                               cmake/toolchains/i686-w64-mingw32.cmake)
#   mingw-i686/prefix-static/   static libcrypto: lib/libcrypto.a, include/openssl/
#   mingw-x86_64/prefix-static/ the same for x86_64
#   mingw-i686/src/   downloaded source packages (.dsc + tarballs), one
#                     download for every build
#   <arch>/build/     scratch build trees (removed after a good build unless
#                     VARNEL_KEEP_BUILD=1)
#   <arch>/stamps/    one stamp per dependency: source version + the hash of
#                     its own recipe + compiler version; a matching stamp
#                     means "already built"
#   <arch>/logs/      full configure/build logs
# The static libraries have prefixes of their own, which no tool-chain file
# puts on CMake's search paths: a look-up of libcrypto finds the shared one,
# and a static one is only taken where it is asked for by name
# (VARNEL_STATIC_OPENSSL_ROOT, cmake/StaticOpenSSL.cmake).
# The DLLs in mingw-i686/prefix/bin carry no debug sections.
# Needs scripts/windows/install-toolchain.sh to have run first.
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../lib/common.sh"
use_jobs

CACHE_ROOT="${VARNEL_DEPS_CACHE:-$HOME/.cache/varnel}"
DEPS="$CACHE_ROOT/mingw-i686"
PREFIX="$DEPS/prefix"
SRC="$DEPS/src"
BUILD="$DEPS/build"
STAMPS="$DEPS/stamps"
LOGS="$DEPS/logs"
TRIPLE=i686-w64-mingw32
STATIC_PREFIX="$DEPS/prefix-static"
DEPS64="$CACHE_ROOT/mingw-x86_64"
TRIPLE64=x86_64-w64-mingw32
STRIP_DEBUG="$(cd "$(dirname "$0")" && pwd)/strip-debug.sh"

for tool in "$TRIPLE-gcc-posix" "$TRIPLE-g++-posix" "$TRIPLE-windres" "$TRIPLE-strip" \
    "$TRIPLE64-gcc-posix" "$TRIPLE64-g++-posix" "$TRIPLE64-windres" apt-get apt-cache \
    dpkg-source dpkg-parsechangelog patch perl make g++ flock sha256sum od; do
    command -v "$tool" >/dev/null ||
        fail "'$tool' not found; run scripts/windows/install-toolchain.sh first"
done

mkdir -p "$PREFIX" "$SRC" "$BUILD" "$STAMPS" "$LOGS" "$DEPS64"
# One lock for the whole cache: every build takes its source from $SRC.
exec 9>"$DEPS/.lock"
flock 9 || fail "cannot lock $DEPS/.lock"

# Variables from the caller's environment that confuse the builds.
unset MAKEFLAGS MFLAGS MAKELEVEL QMAKESPEC XQMAKESPEC QMAKEPATH QMAKEFEATURES

# The source packages call the compilers by the plain triple prefix
# (i686-w64-mingw32-gcc); point those names at the posix thread model variant
# whatever the update-alternatives setting is.
TOOLBIN="$DEPS/toolbin"
mkdir -p "$TOOLBIN"
for triple in "$TRIPLE" "$TRIPLE64"; do
    ln -sfn "$(command -v "$triple-gcc-posix")" "$TOOLBIN/$triple-gcc"
    ln -sfn "$(command -v "$triple-g++-posix")" "$TOOLBIN/$triple-g++"
done
export PATH="$TOOLBIN:$PATH"

COMPILER_ID="$("$TRIPLE-g++-posix" --version | head -n1)"
COMPILER_ID64="$("$TRIPLE64-gcc-posix" --version | head -n1)"

declare -A ELAPSED=()

# fetch_source PACKAGE: the newest source version, downloaded, or a failure
# (VARNEL_ALLOW_OLDER_SOURCES=1 allows an older one for development).
# shellcheck source=scripts/windows/fetch-source.sh
source "$(dirname "$0")/fetch-source.sh"

# Unpacks the downloaded source package $1 version $2 (Debian patches
# applied) into directory $3.
unpack_source() {
    rm -rf "$3"
    dpkg-source --no-copy -x "$SRC/${1}_${2#*:}.dsc" "$3" >"$LOGS/unpack-$1.log" 2>&1 ||
        fail "dpkg-source -x failed for $1 $2 (see $LOGS/unpack-$1.log)"
    # The linker takes the DLLs' PE time stamps from SOURCE_DATE_EPOCH: the date
    # of the source package's last changelog entry makes them the same on every
    # machine that builds this version.
    SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$3/debian/changelog" -STimestamp)" ||
        fail "no changelog date in $1 $2"
    export SOURCE_DATE_EPOCH
}

stamp_ok() { [[ -f "$STAMPS/$1.stamp" ]] && [[ "$(head -n1 "$STAMPS/$1.stamp")" == "$2" ]]; }

# Copies a staged install tree $2 into the prefix, after removing the files
# the previous build of dependency $1 had put there.
install_stage() {
    local stage="$2" manifest="$STAMPS/$1.files"
    if [[ -f "$manifest" ]]; then
        (cd "$PREFIX" && xargs -d '\n' rm -f -- <"$manifest")
    fi
    (cd "$stage" && find . \( -type f -o -type l \) -print) >"$manifest"
    cp -a "$stage/." "$PREFIX/"
}

now() { date +%s; }

# Hash of the recipe of one dependency: the text of the functions given (its
# build function and what only it uses) and of the helpers that every build
# shares. A dependency's stamp holds it, so changing one recipe rebuilds that
# dependency only. (Qt Core is built without OpenSSL, so it does not depend on
# the OpenSSL build either.)
recipe_hash() {
    declare -f "$@" unpack_source install_stage | sha256sum | cut -d' ' -f1
}

# Make arguments that set a folder the DLL has built in. The value ends up in a
# C string literal inside a double-quoted shell word of the Makefile
# (-DOPENSSLDIR="\"$(OPENSSLDIR)\""), so each back slash is written four times.
openssl_folder() {
    printf '%s=%s' "$1" "$(printf '%s' "$2" | sed 's/\\/\\\\\\\\/g')"
}

# The folders every libcrypto built here reads openssl.cnf from (OPENSSLDIR)
# and loads engines and provider modules from, as make arguments, one a line.
# They must be folders that only administrators can write to: the DLL runs on
# machines where the build machine's paths mean nothing, and a Unix path such
# as the cache's names a folder at the root of the current drive, which any
# user can create. So they are those of OpenSSL's own Windows layout, under
# "C:\Program Files", which exists on every Windows version (unlike
# "C:\Program Files (x86)", absent on 32-bit Windows). Configure only takes
# Unix paths, so they are given to make.
openssl_folders() {
    openssl_folder OPENSSLDIR 'C:\Program Files\Common Files\SSL'; echo
    openssl_folder ENGINESDIR 'C:\Program Files\OpenSSL\lib\engines-3'; echo
    openssl_folder MODULESDIR 'C:\Program Files\OpenSSL\lib\ossl-modules'; echo
}

# Debian's pic.patch makes the 32-bit x86 assembler go through the ELF GOT
# (_GLOBAL_OFFSET_TABLE_, @PLT, .hidden); COFF has none, and gas fails with
# "cannot represent relocation type BFD_RELOC_386_GOTPC" (bf-586.S, ...).
# Take it out again for a 32-bit Windows build of the source in $1.
openssl_unapply_pic_patch() {
    if grep -qx 'pic.patch' "$1/debian/patches/series"; then
        (cd "$1" && patch -R -p1 -s <debian/patches/pic.patch) ||
            fail "could not unapply Debian's pic.patch from the openssl source in $1"
    fi
}

# --- OpenSSL: shared libcrypto (32-bit) ------------------------------------------
build_openssl() {
    local ver="$1" key t0 t1 src="$BUILD/openssl" stage="$BUILD/openssl-stage" folders
    mapfile -t folders < <(openssl_folders)
    key="openssl $ver recipe=$(recipe_hash build_openssl openssl_folder openssl_folders openssl_unapply_pic_patch)"
    key+=" strip=$(sha256sum <"$STRIP_DEBUG" | cut -d' ' -f1) cc=$COMPILER_ID"
    if stamp_ok openssl "$key" && [[ -f "$PREFIX/bin/libcrypto-3.dll" ]]; then
        say "openssl $ver: up to date"; ELAPSED[openssl]="cached"; return 0
    fi
    say "openssl $ver: building (log: $LOGS/openssl.log)"
    t0=$(now)
    unpack_source openssl "$ver" "$src"
    openssl_unapply_pic_patch "$src"
    (
        cd "$src"
        # no-uplink: a MinGW build would otherwise route every FILE* beyond the C
        # run-time's first 20 streams through OPENSSL_Applink, which the host's
        # executable would have to export; without it the process is ended.
        ./Configure mingw shared no-uplink no-tests --cross-compile-prefix="$TRIPLE-" \
            --prefix="$PREFIX" --libdir=lib
        # Generated headers first, then the DLL and its import library only: no
        # libssl, no static library, no apps, tests, engines or docs.
        make -j"$jobs" "${folders[@]}" build_generated
        make -j"$jobs" "${folders[@]}" libcrypto.dll.a
    ) >"$LOGS/openssl.log" 2>&1 || fail "openssl build failed (see $LOGS/openssl.log)"
    rm -rf "$stage"
    mkdir -p "$stage/bin" "$stage/lib" "$stage/include/openssl"
    cp "$src/libcrypto-3.dll" "$stage/bin/"
    "$STRIP_DEBUG" "$TRIPLE-strip" "$stage/bin/libcrypto-3.dll" || fail "cannot strip libcrypto-3.dll"
    cp "$src/libcrypto.dll.a" "$stage/lib/"
    cp "$src"/include/openssl/*.h "$stage/include/openssl/"
    install_stage openssl "$stage"
    [[ "${VARNEL_KEEP_BUILD:-0}" == 1 ]] || rm -rf "$src" "$stage"
    t1=$(now)
    ELAPSED[openssl]="$((t1 - t0)) s"
    printf '%s\n%s\n' "$key" "elapsed=$((t1 - t0))s" >"$STAMPS/openssl.stamp"
}

# --- OpenSSL: static libcrypto (32- and 64-bit) ----------------------------------
# build_openssl_static VERSION TRIPLE CONFIGURE-TARGET ARCH-FOLDER COMPILER-ID
# builds libcrypto.a and its headers into ARCH-FOLDER/prefix-static, from the
# same source and with the same options as the shared one (no uplink, the same
# folders), for DLLs that link libcrypto into themselves. Only the library:
# no libssl, apps, tests, engines or docs.
build_openssl_static() {
    local ver="$1" triple="$2" target="$3" deps="$4" cc="$5" key t0 t1 folders
    local src="$deps/build/openssl-static" stage="$deps/build/openssl-static-stage"
    local label="openssl-static-${triple%%-*}"
    # The shared helpers (unpack_source, install_stage, stamp_ok) work in these.
    local PREFIX="$deps/prefix-static" STAMPS="$deps/stamps" LOGS="$deps/logs"
    mkdir -p "$PREFIX" "$STAMPS" "$LOGS" "$deps/build"
    mapfile -t folders < <(openssl_folders)
    key="openssl $ver recipe=$(recipe_hash build_openssl_static openssl_folder openssl_folders openssl_unapply_pic_patch)"
    key+=" target=$target cc=$cc"
    if stamp_ok openssl-static "$key" && [[ -f "$PREFIX/lib/libcrypto.a" ]]; then
        say "openssl $ver static ($triple): up to date"; ELAPSED[$label]="cached"; return 0
    fi
    say "openssl $ver static ($triple): building (log: $LOGS/openssl-static.log)"
    t0=$(now)
    unpack_source openssl "$ver" "$src"
    [[ "$triple" != i686-* ]] || openssl_unapply_pic_patch "$src"
    (
        cd "$src"
        ./Configure "$target" no-shared no-uplink no-tests --cross-compile-prefix="$triple-" \
            --prefix="$PREFIX" --libdir=lib
        make -j"$jobs" "${folders[@]}" build_generated
        make -j"$jobs" "${folders[@]}" libcrypto.a
    ) >"$LOGS/openssl-static.log" 2>&1 || fail "static openssl build for $triple failed (see $LOGS/openssl-static.log)"
    rm -rf "$stage"
    mkdir -p "$stage/lib" "$stage/include/openssl"
    cp "$src/libcrypto.a" "$stage/lib/"
    cp "$src"/include/openssl/*.h "$stage/include/openssl/"
    install_stage openssl-static "$stage"
    [[ "${VARNEL_KEEP_BUILD:-0}" == 1 ]] || rm -rf "$src" "$stage"
    t1=$(now)
    ELAPSED[$label]="$((t1 - t0)) s"
    printf '%s\n%s\n' "$key" "elapsed=$((t1 - t0))s" >"$STAMPS/openssl-static.stamp"
}

# --- Qt 5 Core -----------------------------------------------------------------
build_qt() {
    local ver key t0 t1 t2 src="$BUILD/qtbase-src" bld="$BUILD/qtbase-build" stage="$BUILD/qtbase-stage"
    ver="$(fetch_source qtbase-opensource-src)"
    key="qtbase $ver recipe=$(recipe_hash build_qt) cc=$COMPILER_ID"
    if stamp_ok qtbase "$key" && [[ -f "$PREFIX/bin/Qt5Core.dll" && -f "$PREFIX/lib/cmake/Qt5Core/Qt5CoreConfig.cmake" ]]; then
        say "qtbase $ver: up to date"; ELAPSED[qt-configure]="cached"; ELAPSED[qt-build]="cached"; return 0
    fi
    say "qtbase $ver: configuring (log: $LOGS/qtbase-configure.log)"
    t0=$(now)
    unpack_source qtbase-opensource-src "$ver" "$src"
    rm -rf "$bld" && mkdir -p "$bld"
    # Core only: no GUI/widgets/OpenGL/D-Bus/ICU/OpenSSL, bundled zlib, PCRE2
    # and double-conversion so Qt5Core.dll needs no further DLLs. configure
    # builds qmake with $MAKE; MAKEFLAGS makes that step parallel.
    (
        cd "$bld"
        MAKEFLAGS="-j$jobs" "$src/configure" \
            -xplatform win32-g++ -device-option CROSS_COMPILE="$TRIPLE-" \
            -prefix "$PREFIX" -opensource -confirm-license -release -shared \
            -nomake examples -nomake tests \
            -no-gui -no-widgets -no-opengl -no-dbus -no-icu -no-openssl \
            -qt-zlib -qt-pcre -qt-doubleconversion -no-zstd
    ) >"$LOGS/qtbase-configure.log" 2>&1 || fail "qtbase configure failed (see $LOGS/qtbase-configure.log)"
    t1=$(now)
    say "qtbase $ver: building QtCore (log: $LOGS/qtbase-build.log)"
    # The top-level Makefile has no target for one module: generate the
    # Makefiles below src/, then build corelib (pulls in the bootstrap library,
    # moc, tracegen and PCRE2), rcc and the qtmain library Qt5Core's CMake
    # config refers to.
    (
        cd "$bld"
        make -j"$jobs" sub-src-qmake_all
        make -C src -j"$jobs" sub-corelib sub-rcc sub-winmain
        rm -rf "$stage"
        for d in src/corelib src/winmain src/tools/moc src/tools/rcc; do
            make -C "$d" install INSTALL_ROOT="$stage"
        done
        make sub-qmake-qmake-aux-pro-install_subtargets install_mkspecs INSTALL_ROOT="$stage"
    ) >"$LOGS/qtbase-build.log" 2>&1 || fail "qtbase build failed (see $LOGS/qtbase-build.log)"
    [[ -f "$stage$PREFIX/lib/cmake/Qt5Core/Qt5CoreConfig.cmake" ]] ||
        fail "qtbase install did not produce Qt5CoreConfig.cmake"
    install_stage qtbase "$stage$PREFIX"
    [[ "${VARNEL_KEEP_BUILD:-0}" == 1 ]] || rm -rf "$src" "$bld" "$stage"
    t2=$(now)
    ELAPSED[qt-configure]="$((t1 - t0)) s"
    ELAPSED[qt-build]="$((t2 - t1)) s"
    printf '%s\n%s\n' "$key" "configure=$((t1 - t0))s build=$((t2 - t1))s" >"$STAMPS/qtbase.stamp"
}

# --- MinGW runtime DLLs ----------------------------------------------------------
# Copied beside Qt5Core.dll and libcrypto-3.dll on every run (cheap), so that
# <prefix>/bin is the one folder a program needs on its PATH (or to copy
# from), and stays in step with the installed toolchain. Debian ships them
# with debug sections (libstdc++-6.dll: 21.5 MB, 3.9 MB without); the prefix
# gets them without, and a file there is only replaced when it changes.
copy_runtime() {
    local f path stripped
    stripped="$(mktemp "$PREFIX/bin/.runtime.XXXXXX")"
    for f in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
        path="$("$TRIPLE-g++-posix" -print-file-name="$f")"
        [[ -f "$path" ]] || fail "MinGW runtime $f not found (g++-mingw-w64-i686-posix installed?)"
        install -m 0755 "$path" "$stripped"
        "$STRIP_DEBUG" "$TRIPLE-strip" "$stripped" || fail "cannot strip $path"
        cmp -s "$stripped" "$PREFIX/bin/$f" || cp "$stripped" "$PREFIX/bin/$f"
    done
    rm -f "$stripped"
}

# Every DLL a prefix DLL imports must be in <prefix>/bin or be a Windows
# system DLL (one that Wine provides).
check_imports() {
    "$system_python" - "$PREFIX/bin" /usr/lib/i386-linux-gnu/wine/i386-windows <<'PY'
import os, sys, pefile
bindir, sysdir = sys.argv[1], sys.argv[2]
have = {f.lower() for f in os.listdir(bindir)}
system = {f.lower() for f in os.listdir(sysdir)} if os.path.isdir(sysdir) else set()
bad = []
for f in sorted(os.listdir(bindir)):
    if not f.lower().endswith(".dll"):
        continue
    pe = pefile.PE(os.path.join(bindir, f), fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        bad.append(f"{f}: not a 32-bit x86 DLL")
    for imp in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        name = imp.dll.decode().lower()
        if name not in have and name not in system:
            bad.append(f"{f} imports {name}, which is neither in {bindir} nor a system DLL")
if bad:
    print("\n".join(bad), file=sys.stderr)
    sys.exit(1)
PY
}

# One version of the OpenSSL source for all its builds.
openssl_version="$(fetch_source openssl)" || exit 1
build_openssl "$openssl_version"
build_openssl_static "$openssl_version" "$TRIPLE" mingw "$DEPS" "$COMPILER_ID"
build_openssl_static "$openssl_version" "$TRIPLE64" mingw64 "$DEPS64" "$COMPILER_ID64"
build_qt
copy_runtime
check_imports || fail "runtime DLL check failed"

[[ -f /usr/src/googletest/CMakeLists.txt ]] ||
    fail "/usr/src/googletest missing (Debian package googletest; run scripts/windows/install-toolchain.sh)"

say "prefix: $PREFIX; static libcrypto: $STATIC_PREFIX and $DEPS64/prefix-static"
say "elapsed: openssl ${ELAPSED[openssl]}, static openssl i686 ${ELAPSED[openssl-static-i686]}, x86_64 ${ELAPSED[openssl-static-x86_64]}, qt configure ${ELAPSED[qt-configure]}, qt core build ${ELAPSED[qt-build]} (jobs: $jobs)"
