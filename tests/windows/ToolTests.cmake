# SPDX-License-Identifier: Apache-2.0
# The tool under Wine: names beyond the ANSI code page, wildcards, line ends,
# binary output, its manifest and the DLLs it imports. The tool needs no Qt,
# so this runs in the 32-bit and the 64-bit build alike, with or without
# libVarnel. Included by the top level in a Windows build with tests.
if(TARGET varnel-keyhash AND VARNEL_WINE_RUN)
    if(NOT VARNEL_SYSTEM_PYTHON)
        message(FATAL_ERROR "The tool's Windows tests need /usr/bin/python3 with python3-pefile")
    endif()
    add_test(NAME tool_windows_names
        COMMAND ${VARNEL_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/tests/windows/tool_names.py
                $<TARGET_FILE:varnel-keyhash> ${VARNEL_WINE_RUN} ${PROJECT_SOURCE_DIR}/tests/data)
    set_tests_properties(tool_windows_names PROPERTIES LABELS tool)
endif()
