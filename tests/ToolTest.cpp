// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash as a user runs it: output, key forms, failures and exit
// statuses.

#include "TestData.h"
#include "ToolRun.h"

#include <KeyHashHelper.h>
#include <VarnelLib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    const Case cases[] = {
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
        const std::string path = testdata::keyPath(c.file);
        const testprocess::Result r = tool({path, good});
        EXPECT_EQ(r.exitStatus, 1);
        // Standard output carries hashes only, never the library's message.
        EXPECT_EQ(r.out, line(testdata::expectedHashOf("rsa2048.pem"), good));
        EXPECT_EQ(r.err, "varnel-keyhash: " + path + ": " + c.reason + "\n");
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
