# SPDX-License-Identifier: Apache-2.0
#
# What the released files are built from must be the only thing that shapes
# their bytes: two builds of one commit with one SOURCE_DATE_EPOCH give the
# same libraries and tool, whatever the folders, user, locale, time zone or
# time of day. The build-date text takes SOURCE_DATE_EPOCH
# (cmake/WriteBuildDate.cmake), and so do the PE time stamps of the Windows
# modules (binutils ld reads it when it writes the header). This file removes
# the build's folders from what is left:
#  - the compilers write paths relative to the source and build folders into
#    debug information, __FILE__ and the like (-ffile-prefix-map; the build
#    folder last, as the later map wins where the two nest);
#  - the run path of the build tree, which the linker hashes into the GNU
#    build ID before `cmake --install` rewrites it, names its neighbours
#    relative to $ORIGIN instead of by absolute path.

set(varnel_released_targets varnel_core VarnelC)
foreach(varnel_target Varnel Tessik varnel_token ${VARNEL_TOOL_LIBRARIES} varnel-keyhash)
    if(TARGET ${varnel_target})
        list(APPEND varnel_released_targets ${varnel_target})
    endif()
endforeach()

foreach(varnel_target IN LISTS varnel_released_targets)
    target_compile_options(${varnel_target} PRIVATE
        $<$<CXX_COMPILER_ID:GNU,Clang>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
        $<$<CXX_COMPILER_ID:GNU,Clang>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>)
    set_target_properties(${varnel_target} PROPERTIES BUILD_RPATH_USE_ORIGIN ON)
endforeach()
unset(varnel_released_targets)
unset(varnel_target)
