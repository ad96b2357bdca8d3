// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash as a user runs it: output, key forms, failures and exit
// statuses.

#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include <KeyHashHelper.h>
#include <VarnelLib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

using tooltest::message;
using tooltest::tool;

namespace {

std::string line(const std::string &hash, const std::string &name)
{
    return hash + "  " + name + "\n";
}

} // namespace

TEST(Tool, EveryFormOfOneKeyGivesTheLibrarysHash)
{
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    ASSERT_EQ(KeyHashHelper::getKeyHash(QString::fromStdString(testdata::keyPath("rsa2048.pem"))).toStdString(), hash);
    for (const char *form : {"rsa2048.pem", "rsa2048.der", "rsa2048-pkcs1.pem", "rsa2048-pkcs1.der",
                             "rsa2048-private.pem", "rsa2048-private.der", "rsa2048-private-traditional.pem",
                             "rsa2048-cert.pem", "rsa2048-cert.der"}) {
        SCOPED_TRACE(form);
        const std::string path = testdata::keyPath(form);
        const testprocess::Result r = tool({path});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, line(hash, path));
        EXPECT_EQ(r.err, "");
    }
}

TEST(Tool, KeySizesAgreeWithTheIndependentComputation)
{
    std::vector<std::string> args;
    std::string expectedOut;
    for (const testdata::ExpectedKey &key : testdata::expectedKeys()) {
        if (!key.hashable())
            continue;
        args.push_back(testdata::keyPath(key.file));
        expectedOut += line(key.expected, args.back());
    }
    const testprocess::Result r = tool(args);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, expectedOut);
}

TEST(Tool, FailuresNameTheFileAndTheReasonAndTheRestGoesOn)
{
    struct Case {
        const char *file;
        const char *reason;
    };
    // An empty name is the empty argument, not a file of the test data.
    const Case cases[] = {
        {"", "cannot be opened: not a valid file name"},
        {"no-such-file.pem", "cannot be opened: No such file or directory"},
        {"ec-p256.pem", "no RSA key in it (its key is of type EC)"},
        {"no-key.txt", "no RSA key in it"},
        {"broken.pem", "no RSA key in it"},
        {"empty.pem", "no RSA key in it"},
        {"rsa2048-encrypted.pem", "encrypted private key: give the public key or an unencrypted key"},
        {"rsa2048-encrypted-traditional.pem", "encrypted private key: give the public key or an unencrypted key"},
        {"rsa1024.pem", "modulus of 1024 bits is too short for the key hash (keys of 2021 to 2048 bits work)"},
        {"rsa2020.pem", "modulus of 2020 bits is too short for the key hash (keys of 2021 to 2048 bits work)"},
        {"rsa3072.pem", "modulus of 3072 bits is too long for the key hash (keys of 2021 to 2048 bits work)"},
    };
    const std::string good = testdata::keyPath("rsa2048.pem");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = *c.file ? testdata::keyPath(c.file) : std::string();
        const testprocess::Result r = tool({path, good});
        EXPECT_EQ(r.exitStatus, 1);
        // Standard output carries hashes only, never the library's message.
        EXPECT_EQ(r.out, line(testdata::expectedHashOf("rsa2048.pem"), good));
        EXPECT_EQ(r.err, "varnel-keyhash: " + (path.empty() ? std::string("''") : path) + ": " + c.reason + "\n");
    }
}

TEST(Tool, StandardInputIsNamedDash)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2021.pem"));
    const std::string expected = line(testdata::expectedHashOf("rsa2021.pem"), "-");
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
        const testprocess::Result r = tool(args, pem);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, expected);
    }
}

TEST(Tool, RawWritesTheSixteenBytes)
{
    const testprocess::Result r = tool({"--raw", testdata::keyPath("rsa2048-cert.der")});
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(r.out.size(), 16u);
    EXPECT_EQ(testdata::hexOf(reinterpret_cast<const unsigned char *>(r.out.data()), 16),
              testdata::expectedHashOf("rsa2048.pem"));
}

TEST(Tool, VersionNamesTheLibraryRelease)
{
    const testprocess::Result r = tool({"--version"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, std::string("varnel-keyhash ") + VarnelLib::getVersion() + "\nlibVarnel "
                         + VarnelLib::getVersion() + ", built " + VarnelLib::getBuildDate() + "\n");
}

TEST(Tool, UsageErrorsExitWithTwo)
{
    const std::string good = testdata::keyPath("rsa2048.pem");
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--frobnicate", good},
                                                 std::vector<std::string>{"--raw", good, good}}) {
        const testprocess::Result r = tool(args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
    const testprocess::Result help = tool({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("Usage: varnel-keyhash"), std::string::npos);
}

TEST(Tool, DoubleDashEndsTheOptions)
{
    const testprocess::Result r = tool({"--", "--raw"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "varnel-keyhash: --raw: cannot be opened: No such file or directory\n");
}

// A FIFO or a pipe that the user names is read, as sha256sum reads it: a
// check file or a key through the shell's <(...), /dev/stdin on a pipe, a
// FIFO whose writer comes after the tool has opened it; within the bound of
// 16 MiB that a key file has. Devices stay refused.
TEST(Tool, PipesAndFifosThatTheUserNamesAreRead)
{
    const testdata::TempFolder folder;
    const std::string key = testdata::keyPath("rsa2048.pem");
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const std::string list = folder.write("list", line(hash, key));
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoList = folder.write("fifo-list", line(hash, fifo));
    const std::size_t padding = (16u << 20) - testdata::readFile(key).size();
    const std::string padded = "{ cat \"$1\"; head -c " + std::to_string(padding) + " /dev/zero | tr '\\0' '\\n'; }";
    struct Case {
        const char *what;
        std::string script; // $0 is the tool, $1 the key, $2 a check file of it, $3 a FIFO, $4 a check file of that
        int exitStatus;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"-c <(...)", "\"$0\" -c <(cat \"$2\")", 0, key + ": OK\n", ""},
        {"-c /dev/stdin on a pipe", "cat \"$2\" | \"$0\" -c /dev/stdin", 0, key + ": OK\n", ""},
        {"a key through <(...)", "\"$0\" --format=hex <(cat \"$1\")", 0, hash + "\n", ""},
        {"a key on /dev/stdin", "cat \"$1\" | \"$0\" /dev/stdin", 0, line(hash, "/dev/stdin"), ""},
        {"a FIFO whose writer comes later", "{ sleep 0.2; cat \"$1\" >\"$3\"; } & \"$0\" --format=hex \"$3\"", 0,
         hash + "\n", ""},
        {"-c on a FIFO", "cat \"$2\" >\"$3\" & \"$0\" -c \"$3\"", 0, key + ": OK\n", ""},
        {"a FIFO named in a check file", "cat \"$1\" >\"$3\" & \"$0\" -c \"$4\"", 0, fifo + ": OK\n", ""},
        {"16 MiB through a pipe", padded + " | \"$0\" --format=hex /dev/stdin", 0, hash + "\n", ""},
        {"a byte more", "{ " + padded + "; echo; } | \"$0\" /dev/stdin", 1, "",
         message("/dev/stdin: larger than 16 MiB, which no key file is")},
        {"a device", "\"$0\" /dev/null", 1, "", message("/dev/null: not a regular file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A writer left waiting on the FIFO (by a tool that did not read it)
        // is let go before the shell ends.
        const std::string script = c.script + "; status=$?; exec 3<>\"$3\"; wait; exit $status";
        const testprocess::Result r = testprocess::run({"/bin/bash", "-c", script, VARNEL_TOOL_FILE, key, list, fifo, fifoList});
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A key file is read as the core reads key files (a look at its type, then
// open, fstat, one read of its size and a byte more, close): no second read
// to see its end. Check mode looks at each listed file once more, to tell
// whether it exists and, with -o, whether it is the output file.
TEST(Tool, AKeyFileIsReadInOneReadAndALineLooksAtItOnce)
{
#if !defined(VARNEL_COUNTED_CALLS)
    GTEST_SKIP() << "no call counter in this build";
#else
    const testdata::TempFolder folder;
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string a = folder.write("counted-a.pem", pem);
    const std::string b = folder.write("counted-b.pem", pem + testdata::readFile(testdata::keyPath("rsa2021.pem")));
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const std::string list = folder.write("list", line(hash, a) + line(hash, b) + line(hash, "counted-gone.pem"));
    const std::string counts = folder.file("counts");
    const std::string report = folder.file("report");
    struct Case {
        std::vector<std::string> args;
        std::string counted;
    };
    const Case cases[] = {
        {{a}, "stat 1 open 1 read 1"},
        {{"-j", "4", a, b, a}, "stat 3 open 3 read 3"},
        // The gone file is looked at once, by the tool (the core, told to
        // read it, finds it gone too).
        {{"-c", list}, "stat 6 open 2 read 2"},
        {{"-c", "--ignore-missing", list}, "stat 5 open 2 read 2"},
        {{"-c", "-o", report, list}, "stat 6 open 2 read 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
        const testprocess::Result r = testprocess::runForked([&] {
            setenv("LD_PRELOAD", VARNEL_COUNTED_CALLS, 1);
            setenv("VARNEL_COUNTED_CALLS", counts.c_str(), 1);
            std::vector<char *> argv{const_cast<char *>(VARNEL_TOOL_FILE)};
            for (const std::string &arg : c.args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            execv(VARNEL_TOOL_FILE, argv.data());
            return 127;
        });
        EXPECT_NE(r.exitStatus, 127);
        EXPECT_EQ(testdata::readFile(counts), c.counted);
    }
#endif
}
