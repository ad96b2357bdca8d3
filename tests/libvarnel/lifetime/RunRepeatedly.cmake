# SPDX-License-Identifier: Apache-2.0
# Runs a program COUNT times and fails on the first run that does not end
# with status 0 (a crash included): for faults that show in some runs only.
#   cmake -DCOUNT=n -DCOMMAND=<list> [-DTIMEOUT=s] [-DHANGS_ALLOWED=ON] -P RunRepeatedly.cmake
# A run still going after TIMEOUT seconds is stopped. It fails the test too,
# unless HANGS_ALLOWED: under Wine a process whose threads are still
# allocating memory when it ends hangs in the system's own shutdown now and
# then, whatever the threads do (QString work alone shows it); what is tested
# there is that no run crashes.
if(NOT TIMEOUT)
    set(TIMEOUT 60)
endif()
set(hangs 0)
foreach(run RANGE 1 ${COUNT})
    execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT ${TIMEOUT})
    if(result MATCHES "timeout" AND HANGS_ALLOWED)
        math(EXPR hangs "${hangs} + 1")
    elseif(NOT result STREQUAL "0")
        message(FATAL_ERROR "run ${run} of ${COUNT} ended with '${result}'\n${out}${err}")
    endif()
endforeach()
message(STATUS "${COUNT} runs: none crashed, ${hangs} stopped after ${TIMEOUT} s")
