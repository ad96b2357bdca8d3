// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_CAPTURED_OUTPUT_H
#define VARNEL_TESTS_CAPTURED_OUTPUT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace testoutput {

// Runs `call` and returns what it printed on standard output; what was
// buffered before is written out first, so it is not taken for the call's.
template <typename Call>
std::string printedBy(Call call)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

} // namespace testoutput

#endif
