# SPDX-License-Identifier: Apache-2.0
#
# A MinGW-w64 tool chain for Windows as host projects usually write one,
# unchanged: Debian's cross compilers; libraries, headers and packages only
# from the MinGW sysroot. The SDK archive's test builds hosts with it the
# documented way for a tool-chain file of one's own, for 32-bit Windows
# (HOST_MINGW_TRIPLE i686-w64-mingw32, the default) and for 64-bit Windows
# (x86_64-w64-mingw32).
if(NOT HOST_MINGW_TRIPLE)
    set(HOST_MINGW_TRIPLE i686-w64-mingw32)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HOST_MINGW_TRIPLE)
set(CMAKE_SYSTEM_NAME Windows)
if(HOST_MINGW_TRIPLE MATCHES "^x86_64")
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
set(CMAKE_C_COMPILER ${HOST_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOST_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HOST_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HOST_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
