// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_PROCESS_H
#define VARNEL_TESTS_PROCESS_H

#include <functional>
#include <string>
#include <vector>

namespace testprocess {

struct Result {
    int exitStatus = -1; // -1 when the program did not exit normally
    int signal = 0;      // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs `argv` with `input` on its standard input and waits for it.
Result run(const std::vector<std::string> &argv, const std::string &input = {});

// The same with standard output going to `outputPath` (a file, or a device
// such as /dev/full); `out` of the result stays empty.
Result runWithOutputTo(const std::vector<std::string> &argv, const std::string &outputPath,
                       const std::string &input = {});

// Runs `body` in a child process forked from this one, with `input` on its
// standard input and its standard output and error in files, and waits for
// it; the child's exit status is what `body` returns. With `newSession` the
// child runs in a session of its own, without a controlling terminal.
Result runForked(const std::function<int()> &body, const std::string &input = {},
                 bool newSession = false);

struct TerminalResult {
    bool timedOut = false; // the child was killed after the timeout
    int exitStatus = -1;   // -1 when the child did not exit normally
    std::string written;   // what the child wrote to its terminal
};

// Runs `body` in a forked child whose controlling terminal, standard input,
// output and error are a new pseudo-terminal, and gives what the child wrote
// there. A child still running after `timeoutSeconds` is killed.
TerminalResult runOnTerminal(const std::function<int()> &body, int timeoutSeconds);

} // namespace testprocess

#endif
