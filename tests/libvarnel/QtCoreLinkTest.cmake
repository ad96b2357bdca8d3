# SPDX-License-Identifier: Apache-2.0
# Checks the dynamic section of one of the project's libraries: its SONAME,
# the Core library of its own Qt major version and none of the other one,
# and the project's libraries that it needs under this build's names:
#   cmake -DREADELF=<readelf> -DLIBRARY=<file> -DSONAME=<soname> -DQT_MAJOR=<5|6>
#         [-DNAME_SUFFIX=<suffix of the Qt 6 build's names>] -P QtCoreLinkTest.cmake
cmake_minimum_required(VERSION 3.19)

include(${CMAKE_CURRENT_LIST_DIR}/../support/DynamicSection.cmake)
read_dynamic_section(${READELF} ${LIBRARY})

entries(soname SONAME)
if(NOT soname STREQUAL SONAME)
    message(FATAL_ERROR "${LIBRARY} has the SONAME '${soname}', not ${SONAME}")
endif()

entries(needed NEEDED)
set(own_qt "libQt${QT_MAJOR}Core.so.${QT_MAJOR}")
if(NOT own_qt IN_LIST needed)
    message(FATAL_ERROR "${LIBRARY} does not need ${own_qt}; it needs: ${needed}")
endif()
foreach(library IN LISTS needed)
    if(library MATCHES "^libQt[0-9]" AND NOT library MATCHES "^libQt${QT_MAJOR}")
        message(FATAL_ERROR "${LIBRARY} needs ${library} beside ${own_qt}")
    endif()
    if(library MATCHES "^lib(Varnel|Tessik)" AND NOT library MATCHES "^lib(Varnel|Tessik)${NAME_SUFFIX}\\.so\\.[0-9]+$")
        message(FATAL_ERROR "${LIBRARY} needs ${library}, not a library of this build's names")
    endif()
endforeach()
message(STATUS "${LIBRARY}: SONAME ${soname}, needs ${needed}")
