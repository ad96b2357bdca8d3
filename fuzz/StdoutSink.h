// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_FUZZ_STDOUT_SINK_H
#define VARNEL_FUZZ_STDOUT_SINK_H

// Standard output of a fuzz target goes to a temporary file, whose growth
// tells what the code under test printed. (libFuzzer itself writes to
// standard error.)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace varnelfuzz {

inline void sendStdoutToTemporaryFile()
{
    std::FILE *sink = std::tmpfile();
    if (!sink || dup2(fileno(sink), STDOUT_FILENO) < 0)
        std::abort();
}

// Bytes printed on standard output since the start.
inline long printedSoFar()
{
    std::fflush(stdout);
    return static_cast<long>(lseek(STDOUT_FILENO, 0, SEEK_END));
}

} // namespace varnelfuzz

#endif
