# SPDX-License-Identifier: Apache-2.0
# What the tests' CMake scripts (run with cmake -P) share; included by them:
#
#   fail(<text>...)            ends the script with the text (its pieces
#                              joined) as the test's failure
#   run(<name> <command>...)   runs one step; its output goes to
#                              ${WORK}/<name>.log and, when the step fails,
#                              into the failure
#   host_build_options(<out>)  the options that hand GENERATOR and
#                              CXX_COMPILER, where given, to a CMake build of
#                              a host
#   pkg_config_dir(<out> <prefix> <name>)
#                              the folder of the one <name>.pc installed
#                              under <prefix>, wherever its libdir is (lib/,
#                              lib64/, lib/<multiarch>/)

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

function(run name)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    file(WRITE ${WORK}/${name}.log "${output}")
    if(NOT result EQUAL 0)
        fail("${output}\n${name} failed: ${ARGN}")
    endif()
endfunction()

function(host_build_options out)
    set(options "")
    if(GENERATOR)
        list(APPEND options -G ${GENERATOR})
    endif()
    if(CXX_COMPILER)
        list(APPEND options -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
    endif()
    set(${out} "${options}" PARENT_SCOPE)
endfunction()

function(pkg_config_dir out prefix name)
    file(GLOB_RECURSE pc_files ${prefix}/*.pc)
    list(FILTER pc_files INCLUDE REGEX "/pkgconfig/${name}\\.pc$")
    list(LENGTH pc_files pc_count)
    if(NOT pc_count EQUAL 1)
        fail("expected one ${name}.pc under ${prefix}, found: ${pc_files}")
    endif()
    get_filename_component(pc_dir ${pc_files} DIRECTORY)
    set(${out} ${pc_dir} PARENT_SCOPE)
endfunction()
