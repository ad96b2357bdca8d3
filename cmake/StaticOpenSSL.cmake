# SPDX-License-Identifier: Apache-2.0
#
# The static libcrypto of scripts/windows/build-deps.sh, for a Windows DLL
# that links libcrypto into itself and so imports no libcrypto-3.dll, which
# any DLL of that name that the host loaded, or that lies in its folder, the
# current folder or on PATH could stand in for. Including this file makes the
# imported target
#
#   VarnelDeps::StaticCrypto   libcrypto.a, its headers, and the Windows
#                              system libraries that libcrypto calls
#
# from the prefix VARNEL_STATIC_OPENSSL_ROOT (lib/libcrypto.a,
# include/openssl/), which the tool-chain files of cmake/toolchains/ set for
# their architecture. That prefix is not on CMake's search paths, so
# find_package(OpenSSL) and OpenSSL::Crypto stay the shared libcrypto.
#
#   include(${PROJECT_SOURCE_DIR}/cmake/StaticOpenSSL.cmake)
#   target_link_libraries(my-dll PRIVATE VarnelDeps::StaticCrypto)
#
# A target that links it must not also link OpenSSL::Crypto (the shared one).
# OpenSSL's static library on Windows has no DllMain of its own: a DLL that
# carries it ends each thread's OpenSSL state itself (OPENSSL_thread_stop()
# on DLL_THREAD_DETACH).

if(TARGET VarnelDeps::StaticCrypto)
    return()
endif()
if(NOT WIN32)
    message(FATAL_ERROR "The static libcrypto of build-deps.sh is for Windows builds only")
endif()

set(VARNEL_STATIC_OPENSSL_ROOT "${VARNEL_STATIC_OPENSSL_ROOT}" CACHE PATH
    "Prefix of the static libcrypto (lib/libcrypto.a, include/openssl) for DLLs that link it in")
if(NOT EXISTS "${VARNEL_STATIC_OPENSSL_ROOT}/lib/libcrypto.a"
   OR NOT EXISTS "${VARNEL_STATIC_OPENSSL_ROOT}/include/openssl/opensslv.h")
    message(FATAL_ERROR "No static libcrypto in VARNEL_STATIC_OPENSSL_ROOT "
        "('${VARNEL_STATIC_OPENSSL_ROOT}'): run scripts/windows/build-deps.sh, "
        "or configure with a tool-chain file of cmake/toolchains/")
endif()

# The system libraries that libcrypto.a calls, named here rather than left to
# the compiler's defaults: sockets (ws2_32), the certificate store (crypt32),
# CryptoAPI with CryptGenRandom, and the event log (advapi32), and the window
# station check and message box of its error output (user32). Every object
# of the library links with these alone; the MinGW build seeds from
# CryptGenRandom, so it needs no bcrypt.
add_library(VarnelDeps::StaticCrypto STATIC IMPORTED)
set_target_properties(VarnelDeps::StaticCrypto PROPERTIES
    IMPORTED_LOCATION "${VARNEL_STATIC_OPENSSL_ROOT}/lib/libcrypto.a"
    INTERFACE_INCLUDE_DIRECTORIES "${VARNEL_STATIC_OPENSSL_ROOT}/include"
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;advapi32;user32")
