#ifndef VARNEL_TESTS_PROCESS_H
#define VARNEL_TESTS_PROCESS_H

#include <string>
#include <vector>

namespace testprocess {

struct Result {
    int exitStatus = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `argv` with `input` on its standard input and waits for it.
Result run(const std::vector<std::string> &argv, const std::string &input = {});

// The same with standard output going to `outputPath` (a file, or a device
// such as /dev/full); `out` of the result stays empty.
Result runWithOutputTo(const std::vector<std::string> &argv, const std::string &outputPath,
                       const std::string &input = {});

} // namespace testprocess

#endif
