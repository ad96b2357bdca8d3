# SPDX-License-Identifier: Apache-2.0
# What libvarnel-c offers its hosts and takes in itself: its dynamic symbol
# table defines exactly the functions that varnel.h declares (as this system's
# C compiler sees the header), each in the version node VARNEL_C_<major>, and
# nothing of the C++ run-time library, of OpenSSL or of the core; its SONAME
# is libvarnel-c.so.<major>, and it needs neither Qt nor libTessik nor
# libVarnel, nor p11-kit.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DC_COMPILER=<cc> -DHEADER=<varnel.h>
#         -DLIBRARY=<file> -DSONAME=<soname> -DVERSION_NODE=<node> -P ExportsTest.cmake
cmake_minimum_required(VERSION 3.19)

function(output out)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${errors}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The functions of the header, from its preprocessed text.
output(preprocessed ${C_COMPILER} -E -P -x c ${HEADER})
string(REGEX MATCHALL "varnel_[a-z0-9_]+[ \t]*\\(" calls "${preprocessed}")
set(expected ${VERSION_NODE})
foreach(call IN LISTS calls)
    string(REGEX REPLACE "[ \t]*\\($" "" name "${call}")
    list(APPEND expected "${name}@@${VERSION_NODE}")
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT expected)
list(LENGTH expected count)
if(count LESS 10)
    message(FATAL_ERROR "found only ${count} functions in ${HEADER}: ${expected}")
endif()

# nm -D --defined-only: "<address> <type> <name>@@<node>", and the node itself.
output(listing ${NM} -D --defined-only ${LIBRARY})
string(REGEX MATCHALL "[^ \n]+\n" names "${listing}")
string(REPLACE "\n" "" names "${names}")
list(SORT names)
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} defines\n  ${names}\nnot exactly\n  ${expected}\n${listing}")
endif()

output(dynamic ${READELF} -d ${LIBRARY})
string(REGEX MATCH "\\(SONAME\\)[^[]*\\[([^]]*)\\]" _ "${dynamic}")
if(NOT CMAKE_MATCH_1 STREQUAL SONAME)
    message(FATAL_ERROR "${LIBRARY} has the SONAME '${CMAKE_MATCH_1}', not ${SONAME}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]*\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
    if(entry MATCHES "\\[lib(Qt|Tessik|Varnel)")
        message(FATAL_ERROR "${LIBRARY} needs a library of Qt or of libVarnel's C++ side: ${entry}")
    endif()
    # p11-kit is opened at the first call that names a token, never linked.
    if(entry MATCHES "\\[libp11-kit")
        message(FATAL_ERROR "${LIBRARY} links p11-kit, which only a call that names a token may load: ${entry}")
    endif()
endforeach()
message(STATUS "${LIBRARY}: ${count} names (the node and ${expected}), SONAME ${SONAME}; needs ${needed}")
