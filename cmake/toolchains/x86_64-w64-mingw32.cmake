# SPDX-License-Identifier: Apache-2.0
# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 toolchain (posix
# thread model), as cmake/toolchains/i686-w64-mingw32.cmake does for 32-bit.
# There is no Qt for x86_64: only what needs none builds here (a build with
# VARNEL_WITH_QT=OFF), with the static libcrypto of
# scripts/windows/build-deps.sh (VARNEL_STATIC_OPENSSL_ROOT, by default
# ${VARNEL_DEPS_CACHE:-$HOME/.cache/varnel}/mingw-x86_64/prefix-static).
# It is the only libcrypto for x86_64, so it is on the search paths:
# find_package(OpenSSL) finds it, and OpenSSL::Crypto is that static library
# with the system libraries FindOpenSSL adds to a static one on Windows
# (ws2_32, crypt32); cmake/StaticOpenSSL.cmake makes it
# VarnelDeps::StaticCrypto as in the 32-bit build. wine64 runs the programs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VARNEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNEL_MINGW_TRIPLE}-windres)

include(${CMAKE_CURRENT_LIST_DIR}/VarnelDepsCache.cmake)
varnel_static_openssl_root(mingw-x86_64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNEL_STATIC_OPENSSL_ROOT)

set(OPENSSL_USE_STATIC_LIBS TRUE)
set(OPENSSL_ROOT_DIR "${VARNEL_STATIC_OPENSSL_ROOT}")

# Libraries, headers and packages only from the static libcrypto's prefix
# and the MinGW sysroot; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${VARNEL_STATIC_OPENSSL_ROOT}" /usr/${VARNEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
