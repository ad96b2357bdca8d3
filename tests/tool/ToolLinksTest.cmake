# SPDX-License-Identifier: Apache-2.0
# Checks the dynamic section of varnel-keyhash: it is linked by the core,
# OpenSSL's libcrypto and the system alone, so no Qt library (nor ICU, glib
# or pcre2, which Qt Core brings), no libVarnel and no libTessik is loaded or
# relocated when it starts:
#   cmake -DREADELF=<readelf> -DTOOL=<file> -P ToolLinksTest.cmake
cmake_minimum_required(VERSION 3.19)

include(${CMAKE_CURRENT_LIST_DIR}/../support/DynamicSection.cmake)
read_dynamic_section(${READELF} ${TOOL})
entries(needed NEEDED)
foreach(library IN LISTS needed)
    if(library MATCHES "^lib(Qt[0-9]|Varnel|Tessik)")
        message(FATAL_ERROR "${TOOL} needs ${library}")
    endif()
    # libcrypto, the C++ run-time, the C library, and a sanitizer's run-time.
    if(NOT library MATCHES "^(libcrypto|libstdc\\+\\+|libgcc_s|libc|libm|libpthread|libdl|ld-linux[-a-z0-9_]*|lib[atul]?b?san)\\.so\\.[0-9.]+$"
       AND NOT library MATCHES "^libclang_rt\\.[a-z_]+-[a-z0-9_]+\\.so$")
        message(FATAL_ERROR "${TOOL} needs ${library}, which is neither OpenSSL's nor the system's")
    endif()
endforeach()
message(STATUS "${TOOL} needs ${needed}")
