# SPDX-License-Identifier: Apache-2.0
# Builds a host of libvarnel-c in another language the way its own project
# would, runs it on the test keys and on inputs that the library refuses,
# and compares what it prints with what the independent computation
# (tests/data/expected.txt) and the documented statuses say:
#
#   cmake -DHOST=<c99|cmake|rust|mono|python> -DWORK=<folder> -DSOURCE_DIR=<sources>
#         -DVERSION=<version> [-DLIBDIR=<folder> -DINCLUDEDIR=<folder>]
#         [-DPREFIX=<installation>] [-DVARNEL_DIR=<build folder> -DPACKAGE=<name>]
#         [-DPYTHON_MODULE=installed] [tools] -P CHostTest.cmake
#
# With LIBDIR and INCLUDEDIR the host uses the library and header there (a
# build folder); otherwise it takes its flags from varnel-c.pc, under PREFIX
# or the system's. The cmake host is the C99 host built by a CMake project
# through find_package(<PACKAGE> COMPONENTS C), of VARNEL_DIR, PREFIX or the
# system. The tools: GCC, RUSTC, MCS, MONO, PYTHON, READELF; a host
# whose tool is not there is skipped ("skipped: ..."), as the tests declare.
# Every host prints, for each file named on its command line (by index),
# "file <i> <hash | status n>" from the file function and, for a file that it
# can read, "pem <i> ..." from the PEM function over its bytes.
cmake_minimum_required(VERSION 3.19)

set(here ${CMAKE_CURRENT_LIST_DIR})
include(${here}/../../support/ScriptSteps.cmake)

# The tool that the host needs.
set(tools_c99 GCC)
set(tools_cmake GCC)
set(tools_rust RUSTC)
set(tools_mono MCS MONO)
set(tools_python PYTHON)
if(NOT DEFINED tools_${HOST})
    fail("unknown HOST '${HOST}'")
endif()
foreach(tool IN LISTS tools_${HOST})
    if(NOT ${tool} OR NOT EXISTS "${${tool}}")
        string(TOLOWER ${tool} tool)
        message(STATUS "skipped: no ${tool} on this system for the ${HOST} host")
        return()
    endif()
endforeach()

# A rustc that does not run (a tool-chain manager's stand-in without its
# settings, as in a package build's home folder) is no Rust tool chain.
if(HOST STREQUAL "rust")
    execute_process(COMMAND ${RUSTC} --version RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(STATUS "skipped: no working rustc: ${RUSTC} --version gave ${output}")
        return()
    endif()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/inputs)

# Where the library and its header are.
set(run_env "")
if(HOST STREQUAL "cmake")
    # The package says it all.
elseif(LIBDIR AND INCLUDEDIR)
    set(cflags -I${INCLUDEDIR})
    set(libs -L${LIBDIR} -lvarnel-c)
    set(run_env LD_LIBRARY_PATH=${LIBDIR})
else()
    set(pc_env "")
    if(PREFIX)
        pkg_config_dir(pc_dir ${PREFIX} varnel-c)
        set(pc_env PKG_CONFIG_PATH=${pc_dir})
    endif()
    foreach(what cflags libs variable=libdir)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env ${pc_env} pkg-config --${what} varnel-c
            RESULT_VARIABLE result OUTPUT_VARIABLE value ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT result EQUAL 0)
            fail("pkg-config --${what} varnel-c failed: ${errors}")
        endif()
        string(REGEX REPLACE "^variable=" "" what "${what}")
        separate_arguments(${what} UNIX_COMMAND "${value}")
    endforeach()
    if(libs MATCHES "Qt|crypto|Tessik|-lVarnel")
        fail("varnel-c.pc asks for more than libvarnel-c: ${libs}")
    endif()
    set(LIBDIR ${libdir})
    if(PREFIX)
        set(run_env LD_LIBRARY_PATH=${LIBDIR})
    endif()
endif()

# The inputs, each with what the file function and the PEM function give
# ("-" where the host cannot read the file itself).
set(cases "")
macro(add_case name file_result pem_result)
    list(APPEND cases "${name}|${file_result}|${pem_result}")
endmacro()
file(STRINGS ${SOURCE_DIR}/tests/data/expected.txt key_lines REGEX "^key ")
foreach(line IN LISTS key_lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 1 file)
    list(GET fields 2 expected)
    if(expected STREQUAL "refused:np-too-large")
        set(expected "status 7")
    elseif(expected STREQUAL "refused:modulus-too-long")
        set(expected "status 8")
    elseif(NOT expected MATCHES "^[0-9A-F]+$")
        fail("unknown result in expected.txt: ${line}")
    endif()
    if(file MATCHES "/")
        set(source ${SOURCE_DIR}/${file})
    else()
        set(source ${SOURCE_DIR}/tests/data/keys/${file})
    endif()
    get_filename_component(name ${file} NAME)
    file(COPY ${source} DESTINATION ${WORK}/inputs)
    add_case(${name} "${expected}" "${expected}")
    if(file STREQUAL "rsa2048.pem")
        set(rsa2048_hash ${expected})
    endif()
endforeach()
# The documented statuses of inputs that give no key hash.
foreach(refused rsa2048-pkcs1.pem:5 rsa2048-private.pem:5 rsa2048-cert.pem:5 ec-p256.pem:5 empty.pem:5
                rsa2048-encrypted-headers.pem:6)
    string(REPLACE ":" ";" refused "${refused}")
    list(GET refused 0 name)
    list(GET refused 1 status)
    file(COPY ${SOURCE_DIR}/tests/data/keys/${name} DESTINATION ${WORK}/inputs)
    add_case(${name} "status ${status}" "status ${status}")
endforeach()
add_case(no-such-file.pem "status 2" -)
file(MAKE_DIRECTORY ${WORK}/inputs/folder.pem)
add_case(folder.pem "status 3" -)
# One byte over 16 MiB: too large for a key file; as PEM text, no key in it.
string(REPEAT "0123456789abcdef" 65536 mebibyte)
file(WRITE ${WORK}/inputs/large.pem "x")
foreach(i RANGE 1 16)
    file(APPEND ${WORK}/inputs/large.pem "${mebibyte}")
endforeach()
add_case(large.pem "status 4" "status 5")
# Cyrillic and CJK, as UTF-8.
set(unicode_name "ключ-鍵.pem")
file(COPY_FILE ${SOURCE_DIR}/tests/data/keys/rsa2048.pem ${WORK}/inputs/${unicode_name})
add_case(${unicode_name} ${rsa2048_hash} ${rsa2048_hash})

set(arguments "")
set(expected_output "libvarnel-c ${VERSION}\n")
if(NOT HOST STREQUAL "python")
    # What only a C function can be handed: a null path, a status outside the
    # list. Python turns such calls away before they reach the library.
    string(APPEND expected_output "null 1\nempty-modulus 7\nunknown-status unknown status\n")
else()
    string(APPEND expected_output "empty-modulus 7\n")
endif()
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 file_result)
    list(GET case 2 pem_result)
    math(EXPR index "${index} + 1")
    list(APPEND arguments ${name})
    string(APPEND expected_output "file ${index} ${file_result}\n")
    if(NOT pem_result STREQUAL "-")
        string(APPEND expected_output "pem ${index} ${pem_result}\n")
    endif()
endforeach()
file(WRITE ${WORK}/expected-output.txt "${expected_output}")

# Build the host.
if(HOST STREQUAL "c99")
    # Compiled and linked by the C compiler alone: no C++ run-time library on
    # its link line.
    run(build ${GCC} -std=c99 -pedantic -Werror -Wall -Wextra ${cflags} ${here}/host.c ${libs} -o ${WORK}/host)
    execute_process(COMMAND ${READELF} -d ${WORK}/host OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "libstdc\\+\\+|libgcc_s" OR NOT dynamic MATCHES "\\[libvarnel-c\\.so\\.1\\]")
        fail("the C host needs other libraries than libvarnel-c.so.1 and the C library:\n${dynamic}")
    endif()
    set(command ${WORK}/host)
elseif(HOST STREQUAL "cmake")
    set(options -DCMAKE_C_COMPILER=${GCC})
    if(PACKAGE)
        list(APPEND options -DHOST_VARNEL_PACKAGE=${PACKAGE})
    else()
        set(PACKAGE Varnel)
    endif()
    if(VARNEL_DIR)
        list(APPEND options -D${PACKAGE}_DIR=${VARNEL_DIR})
    elseif(PREFIX)
        list(APPEND options -DCMAKE_PREFIX_PATH=${PREFIX})
    endif()
    run(configure ${CMAKE_COMMAND} -S ${here}/cmake -B ${WORK}/build ${options})
    run(build ${CMAKE_COMMAND} --build ${WORK}/build)
    # Run from the build folder as it is: the package's target gives the
    # library's place.
    set(run_env "")
    set(LIBDIR "the package's")
    set(command ${WORK}/build/host)
elseif(HOST STREQUAL "rust")
    run(build ${RUSTC} --edition 2021 -O ${here}/host.rs -L native=${LIBDIR} -o ${WORK}/host)
    set(command ${WORK}/host)
elseif(HOST STREQUAL "mono")
    # The shipped declarations, as they are: those of the installation, or
    # of the sources beside the build folder.
    if(PREFIX)
        set(declarations ${PREFIX}/share/varnel-c/VarnelNative.cs)
    elseif(LIBDIR AND INCLUDEDIR)
        set(declarations ${SOURCE_DIR}/dotnet/VarnelNative.cs)
    else()
        set(declarations /usr/share/varnel-c/VarnelNative.cs)
    endif()
    if(NOT EXISTS ${declarations})
        fail("no C# declarations at ${declarations}")
    endif()
    run(build ${MCS} -warnaserror -out:${WORK}/host.exe ${here}/host.cs ${declarations})
    # DllImport("varnel-c") finds libvarnel-c.so by Mono's rules; the map
    # names the run-time library itself, which needs no development link.
    file(COPY ${here}/host.exe.config DESTINATION ${WORK})
    set(command ${MONO} ${WORK}/host.exe)
elseif(HOST STREQUAL "python")
    # The module of the source folder, which finds the library by its
    # SONAME; with PYTHON_MODULE=installed, the system's module.
    list(APPEND run_env PYTHONDONTWRITEBYTECODE=1)
    if(NOT PYTHON_MODULE STREQUAL "installed")
        list(APPEND run_env PYTHONPATH=${SOURCE_DIR}/python)
    endif()
    set(command ${PYTHON} ${here}/host.py)
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} ${command} ${arguments}
    WORKING_DIRECTORY ${WORK}/inputs RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(WRITE ${WORK}/output.txt "${output}")
if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL expected_output)
    set(legend "")
    set(index 0)
    foreach(name IN LISTS arguments)
        math(EXPR index "${index} + 1")
        string(APPEND legend "  ${index} ${name}\n")
    endforeach()
    fail("the ${HOST} host gave (exit ${result}):\n${output}${errors}\nnot:\n${expected_output}\n"
         "The files:\n${legend}(${WORK}/output.txt, expected-output.txt)")
endif()
list(LENGTH arguments count)
message(STATUS "${HOST} host: ${count} inputs as expected, with the library of ${LIBDIR}")
