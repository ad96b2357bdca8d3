# SPDX-License-Identifier: Apache-2.0
# The dynamic section of an ELF file, for the tests that read what a module
# needs: include it, run
#   read_dynamic_section(<readelf> <file>)
# and then entries(<out> <tag>) gives the values of the entries of one tag
# (NEEDED, SONAME, ...).
function(read_dynamic_section readelf file)
    execute_process(COMMAND ${readelf} -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${readelf} cannot read ${file}")
    endif()
    set(varnel_dynamic_section "${dynamic}" PARENT_SCOPE)
endfunction()

function(entries out tag)
    string(REGEX MATCHALL "\\(${tag}\\)[^[]*\\[[^]]*\\]" found "${varnel_dynamic_section}")
    set(values "")
    foreach(entry IN LISTS found)
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" value "${entry}")
        list(APPEND values "${value}")
    endforeach()
    set(${out} "${values}" PARENT_SCOPE)
endfunction()
