// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_TOOL_RUN_H
#define VARNEL_TESTS_TOOL_RUN_H

// Running varnel-keyhash as a user runs it, for the tool's tests.

#include "Process.h"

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

} // namespace tooltest

#endif
