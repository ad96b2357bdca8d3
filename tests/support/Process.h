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

// Where the standard streams of a program go, for runRedirected.
struct Redirections {
    std::string inputPath;    // empty: `input` through a file
    std::string outputPath;   // empty: captured in `out`
    bool appendOutput = false; // open outputPath for appending, as >> does
    std::vector<int> closed;  // descriptors (0, 1, 2) closed in the program
};

// Runs `argv` with its standard streams as `redirections` say; what goes to
// a closed or redirected stream is not captured.
Result runRedirected(const std::vector<std::string> &argv, const Redirections &redirections,
                     const std::string &input = {});

// A program that runs while its starter goes on: its standard input is a
// pipe that stays open (and empty) until it ends, its output and errors
// are thrown away.
class Started {
public:
    explicit Started(const std::vector<std::string> &argv);
    ~Started(); // kills and waits for the program if it still runs
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;

    // Sends `signal` and waits for the program to end; the signal that
    // ended it, or 0 when it exited.
    int stopWith(int signal);

private:
    int pid_ = -1;
    int input_ = -1;
};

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
