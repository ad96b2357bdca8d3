# SPDX-License-Identifier: Apache-2.0
# varnel_format_build_date(<out-var> <epoch>)
#
# Formats a moment, given in seconds since 1970-01-01 UTC, as the library's
# build-date text, for example "Tuesday May 11th 2021, 04:05:48 UTC": English
# weekday and month in full, the day of the month without a leading zero and
# with its English ordinal suffix, a 24-hour clock. Names come from the tables
# below rather than from strftime, so no locale can change them.

function(varnel_format_build_date out_var epoch)
    if(NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "build date: '${epoch}' is not a number of seconds since 1970 "
                            "(check SOURCE_DATE_EPOCH)")
    endif()

    # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when that is set.
    set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(had_epoch FALSE)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(had_epoch TRUE)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP fields "%w %m %d %Y %H:%M:%S" UTC)
    if(had_epoch)
        set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
    else()
        unset(ENV{SOURCE_DATE_EPOCH})
    endif()

    string(REPLACE " " ";" fields "${fields}")
    list(GET fields 0 weekday)
    list(GET fields 1 month)
    list(GET fields 2 day)
    list(GET fields 3 year)
    list(GET fields 4 time)

    set(weekdays Sunday Monday Tuesday Wednesday Thursday Friday Saturday)
    set(months January February March April May June July August September October
               November December)
    list(GET weekdays ${weekday} weekday_name)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    math(EXPR day "${day}") # drops the leading zero

    # 11th, 12th and 13th, otherwise by the last digit: 1st, 2nd, 3rd, 4th...
    math(EXPR last_digit "${day} % 10")
    if(day GREATER_EQUAL 11 AND day LESS_EQUAL 13)
        set(suffix th)
    elseif(last_digit EQUAL 1)
        set(suffix st)
    elseif(last_digit EQUAL 2)
        set(suffix nd)
    elseif(last_digit EQUAL 3)
        set(suffix rd)
    else()
        set(suffix th)
    endif()

    set(${out_var} "${weekday_name} ${month_name} ${day}${suffix} ${year}, ${time} UTC" PARENT_SCOPE)
endfunction()
