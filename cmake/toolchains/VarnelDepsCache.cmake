# SPDX-License-Identifier: Apache-2.0
# Where scripts/windows/build-deps.sh keeps the cross-built dependencies, for
# the tool-chain files beside this one:
#   VARNEL_DEPS_CACHE_DIR          ${VARNEL_DEPS_CACHE:-$HOME/.cache/varnel}
#   varnel_static_openssl_root(A)  sets the cache variable
#       VARNEL_STATIC_OPENSSL_ROOT, unless given (also as an environment
#       variable), to the static libcrypto of architecture folder A
#       (mingw-i686, mingw-x86_64): <cache>/A/prefix-static

if(DEFINED ENV{VARNEL_DEPS_CACHE} AND NOT "$ENV{VARNEL_DEPS_CACHE}" STREQUAL "")
  set(VARNEL_DEPS_CACHE_DIR "$ENV{VARNEL_DEPS_CACHE}")
else()
  set(VARNEL_DEPS_CACHE_DIR "$ENV{HOME}/.cache/varnel")
endif()

macro(varnel_static_openssl_root arch_folder)
  if(NOT VARNEL_STATIC_OPENSSL_ROOT)
    if(DEFINED ENV{VARNEL_STATIC_OPENSSL_ROOT} AND NOT "$ENV{VARNEL_STATIC_OPENSSL_ROOT}" STREQUAL "")
      set(_varnel_static_root "$ENV{VARNEL_STATIC_OPENSSL_ROOT}")
    else()
      set(_varnel_static_root "${VARNEL_DEPS_CACHE_DIR}/${arch_folder}/prefix-static")
    endif()
    set(VARNEL_STATIC_OPENSSL_ROOT "${_varnel_static_root}" CACHE PATH
        "Prefix of the static libcrypto (lib/libcrypto.a, include/openssl) for DLLs that link it in")
    unset(_varnel_static_root)
  endif()
endmacro()
