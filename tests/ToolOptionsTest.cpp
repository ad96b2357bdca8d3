// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash's command line: the spellings of options, usage errors,
// and the help that covers every option.

#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tooltest::message;
using tooltest::tool;

TEST(ToolOptions, LongShortAndAttachedValuesMeanTheSame)
{
    const std::string key = testdata::keyPath("rsa2048.pem");
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const testdata::TempFolder folder;
    const std::string out = folder.file("out");
    const std::vector<std::vector<std::string>> spellings = {
        {"--format=hex", "--output=" + out, key},
        {"--format", "hex", "--output", out, key},
        {"--format=hex", "-o", out, key},
        {"--format=hex", "-o" + out, key},
        {"-o", out, "--format", "hex", "--", key},
    };
    for (const std::vector<std::string> &args : spellings) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const testprocess::Result r = tool(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testdata::readFile(out), hash + "\n");
    }
    // Short options combine: -cw is -c -w.
    const std::string sums = folder.write("sums", hash + "  " + key + "\nnot a line\n");
    const testprocess::Result combined = tool({"-cw", sums});
    EXPECT_EQ(combined.exitStatus, 0);
    EXPECT_EQ(combined.out, key + ": OK\n");
    EXPECT_EQ(combined.err, message(sums + ": 2: improperly formatted key hash line")
                                + message("WARNING: 1 line is improperly formatted"));
}

TEST(ToolOptions, UsageErrorsExitWithTwoAndNameTheProblem)
{
    const std::string key = testdata::keyPath("rsa2048.pem");
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    const Case cases[] = {
        {{"--frobnicate", key}, "Unknown option 'frobnicate'."},
        {{"--output"}, "Missing value after '--output'."},
        {{"--check=yes", key}, "Unexpected value after '--check'."},
        {{"--format=pdf", key}, "unknown output form 'pdf' (it is one of sum, hex, c and raw)"},
        {{"--raw", "--format=hex", key}, "--raw and --format=hex conflict"},
        {{"--raw", key, key}, "--format=raw takes exactly one key"},
        {{"--format=c", key, key}, "--format=c takes exactly one key"},
        {{"--format=c", "--all", key}, "--all does not go with --format=c, which takes exactly one key"},
        {{"--raw", "-z", key}, "--zero does not go with --format=raw"},
        {{"--name=key", key}, "--name is meaningful only with --format=c"},
        {{"--format=c", "--name=2key", key}, "--name=2key: not a C identifier"},
        {{"--format=c", "--name=key-hash", key}, "--name=key-hash: not a C identifier"},
        {{"--format=c", "--name=static", key}, "--name=static: not a C identifier"},
        {{"--quiet", key}, "--quiet is meaningful only with --check"},
        {{"--strict", key}, "--strict is meaningful only with --check"},
        {{"-c", "--block", key}, "--block does not go with --check"},
        {{"-c", "--format=hex", key}, "--format does not go with --check"},
        {{"--expect=B0D13ED1", key}, "--expect=B0D13ED1: not a key hash (32 hex digits)"},
        {{"--expect=" + std::string(32, 'G'), key}, "--expect=" + std::string(32, 'G') + ": not a key hash (32 hex digits)"},
        {{"--block", "--expect=" + std::string(32, 'A'), key},
         "--expect=" + std::string(32, 'A') + ": not a public key block (552 hex digits)"},
        {{"--expect=" + std::string(32, 'A'), key, key}, "--expect checks exactly one key"},
        {{"--expect=" + std::string(32, 'A'), "--format=hex", key}, "--format does not go with --expect"},
        {{"-o", "", key}, "--output needs a file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        const testprocess::Result r = tool(c.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message(c.problem) + "Try 'varnel-keyhash --help' for more information.\n");
    }
}

TEST(ToolOptions, HelpNamesEveryOption)
{
    for (const char *spelling : {"--help", "-h"}) {
        const testprocess::Result r = tool({spelling});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: varnel-keyhash [options] [FILE...]\n", 0), 0u) << r.out;
        for (const char *option : {"--check", "--quiet", "--status", "--strict", "--warn", "--ignore-missing",
                                   "--expect <HASH>", "--block", "--format <FORM>", "--raw", "--name <IDENT>",
                                   "--output <FILE>", "--zero", "--all", "--version", "--help", "Exit status"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}
