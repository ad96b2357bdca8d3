# SPDX-License-Identifier: Apache-2.0
# Builds the host applications of libVarnel the way another project would,
# runs them on the example key and compares what they print with the
# independently computed key hash and the library's version. Two hosts:
# keyhash-host asks for the hash of a key file; key-object-host parses the
# key with OpenSSL itself and passes the key object, so it also needs what
# libVarnel's interface takes from OpenSSL (headers and libcrypto):
#
#   cmake -DMODE=<mode> -DWORK=<folder> -DSOURCE_DIR=<libVarnel sources>
#         -DVERSION=<version> -DQT_MAJOR=<5|6> [options] -P HostTest.cmake
#
# MODE
#   install        installs BUILD_DIR into PREFIX (the hosts' fixture)
#   cmake-package  the host of cmake/ through find_package(Varnel); PREFIX, or
#                  VARNEL_DIR for a build folder, or neither for the system's
#   pkg-config     the host built by one compiler call that takes every flag
#                  from varnel.pc, under PREFIX or the system's
#   embed          the host of embed/, which takes in the sources by
#                  EMBED=add_subdirectory or EMBED=fetchcontent
# LIBDIR is the folder the host must load libVarnel from; by default the
# libdir that the .pc file names. GENERATOR and CXX_COMPILER are handed to the
# CMake builds. The Qt 6 build has names of its own: NAME_SUFFIX (Qt6) of the
# libraries, PACKAGE (VarnelQt6) and PC_NAME (varnel-qt6); by default those
# of the Qt 5 build.
cmake_minimum_required(VERSION 3.19)

set(consumers ${CMAKE_CURRENT_LIST_DIR})
if(NOT PACKAGE)
    set(PACKAGE Varnel)
endif()
if(NOT PC_NAME)
    set(PC_NAME varnel)
endif()
set(library_file libVarnel${NAME_SUFFIX}.so.1)
set(key examples/example-public-key.pem)
include(${consumers}/../support/ScriptSteps.cmake)

if(MODE STREQUAL "install")
    file(REMOVE_RECURSE ${PREFIX})
    file(MAKE_DIRECTORY ${WORK})
    run(install ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
    # The files that carry the build's names are there, and no file of the
    # other Qt build's names.
    foreach(file ${LIBDIR}/${library_file} ${LIBDIR}/libTessik${NAME_SUFFIX}.so.1
                 ${LIBDIR}/cmake/${PACKAGE}/${PACKAGE}Config.cmake
                 ${LIBDIR}/cmake/${PACKAGE}/${PACKAGE}ConfigVersion.cmake
                 ${LIBDIR}/pkgconfig/${PC_NAME}.pc)
        if(NOT EXISTS ${file})
            fail("the install has no ${file}")
        endif()
    endforeach()
    if(NAME_SUFFIX)
        foreach(file libVarnel.so.1 libTessik.so.1 cmake/Varnel pkgconfig/varnel.pc)
            if(EXISTS ${LIBDIR}/${file})
                fail("the install of the ${NAME_SUFFIX} build has the Qt 5 build's ${file}")
            endif()
        endforeach()
    endif()
    return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# What the host finds the library by.
set(host_env "")
if(PREFIX)
    # The pkg-config file of the installation.
    pkg_config_dir(pc_dir ${PREFIX} ${PC_NAME})
    set(host_env PKG_CONFIG_PATH=${pc_dir})
endif()
if(MODE STREQUAL "embed")
    # The host loads the library that it builds itself.
    set(LIBDIR ${WORK}/build)
elseif(NOT LIBDIR)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${host_env} pkg-config --variable=libdir ${PC_NAME}
        RESULT_VARIABLE result OUTPUT_VARIABLE LIBDIR OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        fail("pkg-config does not find ${PC_NAME}")
    endif()
endif()
file(REAL_PATH ${LIBDIR} LIBDIR)
if(PREFIX)
    file(REAL_PATH ${PREFIX} real_prefix)
    string(FIND "${LIBDIR}/" "${real_prefix}/" at)
    if(NOT at EQUAL 0)
        fail("${PC_NAME}.pc names ${LIBDIR}, outside ${PREFIX}")
    endif()
endif()

host_build_options(cmake_options)
set(run_env "")
if(PREFIX)
    # A library installed for one of the linker's default folders (as the
    # Debian package build configures it) finds its neighbour libTessik there
    # and carries no run path; in this prefix, the linker and the loader find
    # it by LD_LIBRARY_PATH.
    list(APPEND host_env LD_LIBRARY_PATH=${LIBDIR})
    set(run_env LD_LIBRARY_PATH=${LIBDIR})
endif()

if(MODE STREQUAL "cmake-package")
    list(APPEND cmake_options -DHOST_VARNEL_PACKAGE=${PACKAGE})
    if(VARNEL_DIR)
        list(APPEND cmake_options -D${PACKAGE}_DIR=${VARNEL_DIR})
    elseif(PREFIX)
        list(APPEND cmake_options -DCMAKE_PREFIX_PATH=${PREFIX})
    endif()
    run(configure ${CMAKE_COMMAND} -S ${consumers}/cmake -B ${WORK}/build ${cmake_options})
    run(build ${CMAKE_COMMAND} -E env ${host_env} ${CMAKE_COMMAND} --build ${WORK}/build)
    set(hosts_dir ${WORK}/build)
elseif(MODE STREQUAL "pkg-config")
    # The command line that a host's own build uses, as it is: no flag of
    # its own. The library is found at run time by LD_LIBRARY_PATH.
    foreach(name keyhash-host key-object-host)
        run(build-${name} ${CMAKE_COMMAND} -E env ${host_env}
            sh -c "c++ '${consumers}/${name}.cpp' $(pkg-config --cflags --libs ${PC_NAME}) -o '${WORK}/${name}'")
    endforeach()
    set(hosts_dir ${WORK})
    set(run_env LD_LIBRARY_PATH=${LIBDIR})
elseif(MODE STREQUAL "embed")
    run(configure ${CMAKE_COMMAND} -S ${consumers}/embed -B ${WORK}/build ${cmake_options}
        -DHOST_EMBED=${EMBED} -DHOST_VARNEL_SOURCE_DIR=${SOURCE_DIR} -DVARNEL_QT_MAJOR=${QT_MAJOR})
    run(build ${CMAKE_COMMAND} --build ${WORK}/build --parallel 4)
    # Embedded, libVarnel installs nothing of its own: the host's install
    # holds the host alone.
    run(install ${CMAKE_COMMAND} --install ${WORK}/build --prefix ${WORK}/prefix)
    file(GLOB_RECURSE installed RELATIVE ${WORK}/prefix ${WORK}/prefix/*)
    if(NOT installed STREQUAL "bin/keyhash-host")
        fail("the host's install holds more than bin/keyhash-host: ${installed}")
    endif()
    set(hosts_dir ${WORK}/build)
else()
    fail("unknown MODE '${MODE}'")
endif()
set(host ${hosts_dir}/keyhash-host)

# The host loads libVarnel, and Qt Core of the library's major version, from
# where it should.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} ldd ${host}
    RESULT_VARIABLE result OUTPUT_VARIABLE loaded)
if(NOT result EQUAL 0)
    fail("ldd ${host} failed")
endif()
string(REPLACE "." "\\." library_pattern "${library_file}")
if(NOT loaded MATCHES "${library_pattern} => ([^ \n]+)")
    fail("${host} does not load ${library_file}:\n${loaded}")
endif()
file(REAL_PATH ${CMAKE_MATCH_1} varnel_file)
string(FIND "${varnel_file}" "${LIBDIR}/" at)
if(NOT at EQUAL 0)
    fail("${host} loads ${varnel_file}, not the libVarnel of ${LIBDIR}")
endif()
if(NOT loaded MATCHES "libQt${QT_MAJOR}Core\\.so")
    fail("${host} does not load Qt ${QT_MAJOR} Core:\n${loaded}")
endif()

file(STRINGS ${SOURCE_DIR}/tests/data/expected.txt expected REGEX "^key ${key} ")
if(NOT expected MATCHES " ([0-9A-F]+)$")
    fail("tests/data/expected.txt has no hash for ${key}")
endif()
set(expected_hash ${CMAKE_MATCH_1})

# check_host(<host> <expected output>): runs the host on the example key.
function(check_host name expected_output)
    set(program ${hosts_dir}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} ${program} ${key}
        WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected_output)
        fail("${program} ${key} gave (${result}):\n${output}\nnot:\n${expected_output}")
    endif()
    message(STATUS "${MODE} ${name}: ${output}")
endfunction()
check_host(keyhash-host "${expected_hash}\nlibVarnel ${VERSION}\n")
check_host(key-object-host "${expected_hash}\n")
message(STATUS "${MODE} hosts ran with ${varnel_file}")
