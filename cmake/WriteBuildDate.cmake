# SPDX-License-Identifier: Apache-2.0
# Script mode: cmake -DOUTPUT=<header> -P WriteBuildDate.cmake
#
# Runs at every build, before the library is compiled, and writes the header
# that holds the build-date text. The moment is SOURCE_DATE_EPOCH when that is
# set (reproducible builds) and the current time otherwise. The header is only
# rewritten when its text changes, so an unchanged date rebuilds nothing.

include("${CMAKE_CURRENT_LIST_DIR}/BuildDateFormat.cmake")

if(NOT OUTPUT)
    message(FATAL_ERROR "WriteBuildDate.cmake needs -DOUTPUT=<header>")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    string(TIMESTAMP epoch "%s" UTC)
endif()
varnel_format_build_date(build_date "${epoch}")

set(content "// Generated at build time by WriteBuildDate.cmake.
#define VARNEL_BUILD_DATE_TEXT \"${build_date}\"
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" current)
else()
    set(current "")
endif()
if(NOT current STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
