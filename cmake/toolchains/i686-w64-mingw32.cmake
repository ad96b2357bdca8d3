# SPDX-License-Identifier: Apache-2.0
# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 toolchain (posix
# thread model): the compilers and where libraries, headers and packages are
# found. The project runs the cross-built programs under Wine (cmake/Wine.cmake).
#
#   scripts/windows/install-toolchain.sh     # compilers, Wine, GoogleTest sources
#   scripts/windows/build-deps.sh            # Qt 5 Core + libcrypto into the cache
#   cmake --workflow --preset windows        # or: cmake -S . -B build-win32 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
#
# The dependency prefix is VARNEL_DEPS_PREFIX (cache variable or environment
# variable); by default the one build-deps.sh fills:
# ${VARNEL_DEPS_CACHE:-$HOME/.cache/varnel}/mingw-i686/prefix.
# The static libcrypto (for DLLs that link it into themselves) is in
# VARNEL_STATIC_OPENSSL_ROOT, by default .../mingw-i686/prefix-static; it is
# not on the search paths, so that find_package(OpenSSL) finds the shared
# one: cmake/StaticOpenSSL.cmake makes it a target.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VARNEL_MINGW_TRIPLE i686-w64-mingw32)
# The -posix variants: std::thread/std::mutex work, and they match the
# libstdc++-6.dll / libwinpthread-1.dll runtime the dependencies were built with.
set(CMAKE_C_COMPILER ${VARNEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNEL_MINGW_TRIPLE}-windres)

# --- dependency prefixes ------------------------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/VarnelDepsCache.cmake)
if(NOT VARNEL_DEPS_PREFIX)
  if(DEFINED ENV{VARNEL_DEPS_PREFIX} AND NOT "$ENV{VARNEL_DEPS_PREFIX}" STREQUAL "")
    set(_varnel_prefix "$ENV{VARNEL_DEPS_PREFIX}")
  else()
    set(_varnel_prefix "${VARNEL_DEPS_CACHE_DIR}/mingw-i686/prefix")
  endif()
  set(VARNEL_DEPS_PREFIX "${_varnel_prefix}" CACHE PATH
      "Prefix holding the cross-built Qt5Core and libcrypto (scripts/windows/build-deps.sh)")
  unset(_varnel_prefix)
endif()
varnel_static_openssl_root(mingw-i686)
# try_compile() projects re-read this file; hand them the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNEL_DEPS_PREFIX VARNEL_STATIC_OPENSSL_ROOT)

# Libraries, headers and CMake packages come only from the prefix and the
# MinGW sysroot; programs (host tools) from the host. Qt5Core's config refers
# to its host tools (moc, rcc, qmake in <prefix>/bin) by absolute path, so the
# ONLY modes do not hide them.
set(CMAKE_FIND_ROOT_PATH "${VARNEL_DEPS_PREFIX}" /usr/${VARNEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
