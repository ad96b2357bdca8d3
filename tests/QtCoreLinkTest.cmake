# SPDX-License-Identifier: Apache-2.0
# Checks that a library takes in the Core library of its own Qt major version
# and none of the other one:
#   cmake -DREADELF=<readelf> -DLIBRARY=<file> -DQT_MAJOR=<5|6> -P QtCoreLinkTest.cmake
cmake_minimum_required(VERSION 3.19)

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]*\\]" entries "${dynamic}")
set(needed "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${entry}")
    list(APPEND needed "${library}")
endforeach()

set(own "libQt${QT_MAJOR}Core.so.${QT_MAJOR}")
if(NOT own IN_LIST needed)
    message(FATAL_ERROR "${LIBRARY} does not need ${own}; it needs: ${needed}")
endif()
foreach(library IN LISTS needed)
    if(library MATCHES "^libQt[0-9]" AND NOT library MATCHES "^libQt${QT_MAJOR}")
        message(FATAL_ERROR "${LIBRARY} needs ${library} beside ${own}")
    endif()
endforeach()
message(STATUS "${LIBRARY} needs ${own} and no other Qt")
