# SPDX-License-Identifier: Apache-2.0
# A host built against the Qt 5 libVarnel meets the library of a Qt 6 build:
# linked with -lVarnel next to it, it does not find it (the Qt 6 build's
# files have names of their own); given it under the Qt 5 file name, the
# loader refuses it (its symbols are in the Qt 6 version node).
#
#   cmake -DWORK=<folder> -DSOURCE_DIR=<libVarnel sources> -DLIBRARY=<Qt 6 libVarnel>
#         -DTESSIK_LIBRARY=<Qt 6 libTessik>
#         [-DGENERATOR=<generator>] [-DCXX_COMPILER=<compiler>] -P Qt5HostRefusalTest.cmake
cmake_minimum_required(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/../support/ScriptSteps.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(key examples/example-public-key.pem)

# The Qt 5 library and a host of it, built from the sources.
host_build_options(options)
run(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumers/embed -B ${WORK}/qt5 ${options}
    -DHOST_EMBED=add_subdirectory -DHOST_VARNEL_SOURCE_DIR=${SOURCE_DIR} -DVARNEL_QT_MAJOR=5)
run(build ${CMAKE_COMMAND} --build ${WORK}/qt5 --parallel 4)
set(host ${WORK}/qt5/keyhash-host)
run(qt5-host ${host} ${key} WORKING_DIRECTORY ${SOURCE_DIR})

# Linked with -lVarnel in the Qt 6 build's folder, the linker takes in no
# file of that folder (whether the link ends well for other reasons or not).
get_filename_component(qt6_dir ${LIBRARY} DIRECTORY)
# (Qt's headers want -fPIC, which Qt5Core.pc does not give.)
run(compile sh -c "c++ -fPIC -c -o '${WORK}/host.o' '${SOURCE_DIR}/tests/consumers/keyhash-host.cpp' -I'${SOURCE_DIR}/include' $(pkg-config --cflags Qt5Core)")
execute_process(COMMAND sh -c "c++ -o '${WORK}/linked' '${WORK}/host.o' $(pkg-config --libs Qt5Core) -L'${qt6_dir}' -lVarnel -Wl,--trace"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(FIND "${output}" "${qt6_dir}/" at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "a Qt 5 host links with -lVarnel against ${qt6_dir}:\n${output}")
endif()

# The Qt 6 library under the Qt 5 file name, ahead of the host's run path,
# with its own libTessik beside it (the build tree's run paths are relative
# to the library's folder, so the copy finds its neighbour only there).
file(MAKE_DIRECTORY ${WORK}/swapped)
file(COPY_FILE ${LIBRARY} ${WORK}/swapped/libVarnel.so.1)
get_filename_component(tessik_name ${TESSIK_LIBRARY} NAME)
file(COPY_FILE ${TESSIK_LIBRARY} ${WORK}/swapped/${tessik_name})
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK}/swapped ${host} ${key}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "a Qt 5 host ran on ${LIBRARY}:\n${output}")
endif()
if(NOT output MATCHES "version `VARNEL_QT5_1' not found")
    message(FATAL_ERROR "a Qt 5 host failed on ${LIBRARY}, but not by the loader's refusal:\n${output}")
endif()
message(STATUS "The loader refuses ${LIBRARY} to a Qt 5 host: ${output}")
