// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_TOOL_RUN_H
#define VARNEL_TESTS_TOOL_RUN_H

// Running varnel-keyhash as a user runs it, for the tool's tests.

#include "Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tooltest {

inline testprocess::Result tool(std::vector<std::string> args, const std::string &input = {})
{
    args.insert(args.begin(), VARNEL_TOOL_FILE);
    return testprocess::run(args, input);
}

inline testprocess::Result toolWithOutputTo(std::vector<std::string> args, const std::string &path)
{
    args.insert(args.begin(), VARNEL_TOOL_FILE);
    return testprocess::runWithOutputTo(args, path);
}

// A message line as the tool writes it on standard error.
inline std::string message(const std::string &text)
{
    return "varnel-keyhash: " + text + "\n";
}

// A run of the tool and everything it must give back.
struct ExpectedRun {
    std::vector<std::string> args;
    int exitStatus;
    std::string out;
    std::string err;
};

// Runs each in turn and compares its exit status and both streams.
inline void expectRuns(const std::vector<ExpectedRun> &runs)
{
    for (const ExpectedRun &run : runs) {
        SCOPED_TRACE(run.args[0]);
        const testprocess::Result r = tool(run.args);
        EXPECT_EQ(r.exitStatus, run.exitStatus);
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(r.err, run.err);
    }
}

} // namespace tooltest

#endif
