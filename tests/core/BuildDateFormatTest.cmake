# SPDX-License-Identifier: Apache-2.0
# Runs the build-date formatter over a table of moments:
#   cmake -P BuildDateFormatTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/BuildDateFormat.cmake")

set(cases
    "1620705948|Tuesday May 11th 2021, 04:05:48 UTC"
    "0|Thursday January 1st 1970, 00:00:00 UTC"
    "951782400|Tuesday February 29th 2000, 00:00:00 UTC"
    "1041379199|Tuesday December 31st 2002, 23:59:59 UTC"
    "1633046400|Friday October 1st 2021, 00:00:00 UTC"
    "1633132800|Saturday October 2nd 2021, 00:00:00 UTC"
    "1633219200|Sunday October 3rd 2021, 00:00:00 UTC"
    "1633305600|Monday October 4th 2021, 00:00:00 UTC"
    "1633910400|Monday October 11th 2021, 00:00:00 UTC"
    "1633996800|Tuesday October 12th 2021, 00:00:00 UTC"
    "1634083200|Wednesday October 13th 2021, 00:00:00 UTC"
    "1634774400|Thursday October 21st 2021, 00:00:00 UTC"
    "1634860800|Friday October 22nd 2021, 00:00:00 UTC"
    "1634947200|Saturday October 23rd 2021, 00:00:00 UTC"
    "1635638400|Sunday October 31st 2021, 00:00:00 UTC"
    "1625097600|Thursday July 1st 2021, 00:00:00 UTC"
    "1630454399|Tuesday August 31st 2021, 23:59:59 UTC"
    "1632960000|Thursday September 30th 2021, 00:00:00 UTC"
    "1636934400|Monday November 15th 2021, 00:00:00 UTC"
    "1646092800|Tuesday March 1st 2022, 00:00:00 UTC"
    "1649980800|Friday April 15th 2022, 00:00:00 UTC"
    "1655251200|Wednesday June 15th 2022, 00:00:00 UTC"
    "1655298000|Wednesday June 15th 2022, 13:00:00 UTC"
    "4102444800|Friday January 1st 2100, 00:00:00 UTC")

set(epoch_before "$ENV{SOURCE_DATE_EPOCH}")
set(failures 0)
foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 epoch)
    list(GET entry 1 expected)
    varnel_format_build_date(actual "${epoch}")
    if(NOT actual STREQUAL expected)
        message(SEND_ERROR "${epoch}: got '${actual}', expected '${expected}'")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

# The formatter leaves the environment as it found it.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "${epoch_before}")
    message(SEND_ERROR "SOURCE_DATE_EPOCH was changed")
    math(EXPR failures "${failures} + 1")
endif()

# The build step takes its moment from SOURCE_DATE_EPOCH and refuses a
# value that is not a moment.
set(header "${CMAKE_CURRENT_BINARY_DIR}/BuildDateFormatTest-header.h")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1620705948
            ${CMAKE_COMMAND} -DOUTPUT=${header} -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/WriteBuildDate.cmake
    RESULT_VARIABLE written)
file(READ "${header}" content)
file(REMOVE "${header}")
if(NOT written EQUAL 0 OR NOT content MATCHES "\"Tuesday May 11th 2021, 04:05:48 UTC\"")
    message(SEND_ERROR "SOURCE_DATE_EPOCH=1620705948 gave: ${content}")
    math(EXPR failures "${failures} + 1")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=yesterday
            ${CMAKE_COMMAND} -DOUTPUT=${header} -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/WriteBuildDate.cmake
    RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
if(refused EQUAL 0 OR EXISTS "${header}")
    message(SEND_ERROR "SOURCE_DATE_EPOCH=yesterday was accepted")
    math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} moment(s) formatted wrongly")
endif()
