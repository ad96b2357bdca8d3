# SPDX-License-Identifier: Apache-2.0
#
# Part of the CMake package in the Windows SDK archive, which carries Qt 5
# Core and libcrypto itself: their DLLs in bin/, headers in include/ and
# import libraries in lib/. This file makes them the targets Qt5::Core and
# OpenSSL::Crypto, unless the host has taken in its own already (then those
# are used, and must be builds for the same tool chain).

get_filename_component(_varnel_sdk_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET Qt5::Core)
    add_library(Qt5::Core SHARED IMPORTED)
    set_target_properties(Qt5::Core PROPERTIES
        IMPORTED_LOCATION "${_varnel_sdk_prefix}/bin/Qt5Core.dll"
        IMPORTED_IMPLIB "${_varnel_sdk_prefix}/lib/libQt5Core.a"
        INTERFACE_INCLUDE_DIRECTORIES "${_varnel_sdk_prefix}/include;${_varnel_sdk_prefix}/include/QtCore"
        INTERFACE_COMPILE_DEFINITIONS QT_CORE_LIB
        INTERFACE_COMPILE_FEATURES cxx_std_11)
endif()

if(NOT TARGET OpenSSL::Crypto)
    add_library(OpenSSL::Crypto SHARED IMPORTED)
    set_target_properties(OpenSSL::Crypto PROPERTIES
        IMPORTED_LOCATION "${_varnel_sdk_prefix}/bin/libcrypto-3.dll"
        IMPORTED_IMPLIB "${_varnel_sdk_prefix}/lib/libcrypto.dll.a"
        INTERFACE_INCLUDE_DIRECTORIES "${_varnel_sdk_prefix}/include")
endif()

unset(_varnel_sdk_prefix)
