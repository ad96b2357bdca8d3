# SPDX-License-Identifier: Apache-2.0
# Shipped in the Windows SDK archive as toolchain/i686-w64-mingw32.cmake: a
# MinGW-w64 tool chain for 32-bit Windows as host projects usually write one
# (Debian's i686-w64-mingw32 cross compilers, posix thread model, whose
# run-time DLLs the archive carries; libraries, headers and packages only
# from the find roots), with the unpacked archive among the find roots, so
# that find_package(Varnel) finds the package in it:
#
#   cmake -S my-host -B build \
#       -DCMAKE_TOOLCHAIN_FILE=<unpacked>/toolchain/i686-w64-mingw32.cmake \
#       -DCMAKE_PREFIX_PATH=<unpacked>
#
# In a tool-chain file of your own, add the unpacked folder to
# CMAKE_FIND_ROOT_PATH the same way.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

get_filename_component(_varnel_sdk "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 "${_varnel_sdk}")
unset(_varnel_sdk)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
