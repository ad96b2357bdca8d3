# SPDX-License-Identifier: Apache-2.0
# The man page that pandoc makes of docs/tool.md keeps every option as it is
# typed: pandoc's smart punctuation turns "--" outside code into an en dash,
# and an option that lost a hyphen so cannot be copied from the page.
#   cmake -DPAGE=<varnel-keyhash.1> -P ManPageDashesTest.cmake
cmake_minimum_required(VERSION 3.19)

file(STRINGS ${PAGE} lines)
set(faults "")
foreach(line IN LISTS lines)
    # roff's en and em dash, or the characters themselves, before a letter.
    if(line MATCHES "(\\\\\\[(en|em)\\]|\\\\\\(em|\\\\\\(en|–|—)[A-Za-z]")
        string(APPEND faults "  ${line}\n")
    endif()
endforeach()
if(faults)
    message(FATAL_ERROR "${PAGE} has options with a dash for their hyphens (write them as code in docs/tool.md):\n${faults}")
endif()
file(STRINGS ${PAGE} options REGEX "\\\\-\\\\-[a-z]|--[a-z]")
list(LENGTH options count)
if(count EQUAL 0)
    message(FATAL_ERROR "${PAGE} names no option")
endif()
message(STATUS "${PAGE}: ${count} lines with options, none with a dash for their hyphens")
