# SPDX-License-Identifier: Apache-2.0
# varnel_shared_library(<target>
#     OUTPUT_NAME <name>          the file's name without "lib" and suffix
#     EXPORT_MACRO <macro>        defined while the library is built, so that
#                                 its header marks the exports for export
#                                 rather than for import
#     VERSION_SCRIPT <template>   the linker's version script, configured
#                                 with @ONLY (ELF systems))
#
# Makes <target>, a shared library of this project, into a library that its
# hosts can rely on: the file name of this build's Qt major version, the
# release's VERSION and SOVERSION (the SONAME carries the major version),
# hidden visibility so that only the marked operations are exported, and on
# ELF systems the version script (whose version node names the Qt major) and
# --no-undefined, so that a library that misses a dependency fails to link
# here instead of in its host.
include_guard(GLOBAL)

function(varnel_shared_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME;EXPORT_MACRO;VERSION_SCRIPT" "")
    foreach(required OUTPUT_NAME EXPORT_MACRO VERSION_SCRIPT)
        if(NOT arg_${required})
            message(FATAL_ERROR "varnel_shared_library(${target}): ${required} is missing")
        endif()
    endforeach()
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "varnel_shared_library(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()

    target_compile_definitions(${target} PRIVATE ${arg_EXPORT_MACRO})
    set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        OUTPUT_NAME ${arg_OUTPUT_NAME}
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)

    if(NOT WIN32 AND NOT APPLE)
        get_filename_component(template "${arg_VERSION_SCRIPT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        get_filename_component(map_name "${template}" NAME)
        string(REGEX REPLACE "\\.in$" "" map_name "${map_name}")
        set(map "${CMAKE_CURRENT_BINARY_DIR}/generated/${map_name}")
        configure_file("${template}" "${map}" @ONLY)
        target_link_options(${target} PRIVATE "LINKER:--version-script=${map}" "LINKER:--no-undefined")
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
    endif()
endfunction()
