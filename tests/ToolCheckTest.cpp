// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash --check and --expect: lines as the tool writes them are
// read back and checked, with sha256sum's reports and exit statuses.

#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using tooltest::message;
using tooltest::tool;

namespace {

class ToolCheck : public ::testing::Test {
protected:
    const std::string a = testdata::keyPath("rsa2048.pem");
    const std::string b = testdata::keyPath("rsa2021.pem");
    const std::string hashA = testdata::expectedHashOf("rsa2048.pem");
    const std::string hashB = testdata::expectedHashOf("rsa2021.pem");
    const std::string missing = testdata::keyPath("no-such-key.pem");
    const std::string cannotOpen = message(missing + ": cannot be opened: No such file or directory");
    testdata::TempFolder folder;

    static std::string lower(std::string text)
    {
        for (char &c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    static std::string wrong(std::string hash)
    {
        hash[5] = hash[5] == '0' ? '1' : '0';
        return hash;
    }
};

} // namespace

TEST_F(ToolCheck, TheToolsOwnOutputChecksOut)
{
    const testprocess::Result sums = tool({a, b});
    ASSERT_EQ(sums.exitStatus, 0);
    const std::string file = folder.write("sums", sums.out);
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-c", file},
                                                 std::vector<std::string>{"--check", file}}) {
        const testprocess::Result r = tool(args);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, a + ": OK\n" + b + ": OK\n");
        EXPECT_EQ(r.err, "");
    }
    // From standard input, with no FILE or with -.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-c"},
                                                 std::vector<std::string>{"-c", "-"}}) {
        const testprocess::Result r = tool(args, sums.out);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, a + ": OK\n" + b + ": OK\n");
    }
}

TEST_F(ToolCheck, LinesOptionsAndExitStatuses)
{
    const std::string okA = hashA + "  " + a + "\n";
    const std::string okB = hashB + "  " + b + "\n";
    const std::string badB = wrong(hashB) + "  " + b + "\n";
    const std::string gone = hashA + "  " + missing + "\n";
    const std::string junk = "this is no key hash line\n";
    const std::string fail1 = message("WARNING: 1 computed checksum did NOT match");
    const std::string unread1 = message("WARNING: 1 listed file could not be read");
    const std::string junk1 = message("WARNING: 1 line is improperly formatted");
    struct Case {
        const char *what;
        std::string lines;
        std::vector<std::string> options;
        int exitStatus;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"lower case, binary-mode asterisk, CR LF", lower(hashA) + " *" + a + "\r\n" + okB, {}, 0,
         a + ": OK\n" + b + ": OK\n", ""},
        {"a hash that differs", okA + badB, {}, 1, a + ": OK\n" + b + ": FAILED\n", fail1},
        {"a listed file that is missing", okA + gone, {}, 1,
         a + ": OK\n" + missing + ": FAILED open or read\n", cannotOpen + unread1},
        {"a malformed line", okA + junk + okB, {}, 0, a + ": OK\n" + b + ": OK\n", junk1},
        {"--strict", okA + junk + okB, {"--strict"}, 1, a + ": OK\n" + b + ": OK\n", junk1},
        {"--warn", okA + junk + okB, {"--warn"}, 0, a + ": OK\n" + b + ": OK\n",
         message("SUMS: 2: improperly formatted key hash line") + junk1},
        {"--quiet", okA + badB, {"--quiet"}, 1, b + ": FAILED\n", fail1},
        {"--quiet, all good", okA + okB, {"--quiet"}, 0, "", ""},
        {"--status", okA + badB + gone + junk, {"--status"}, 1, "", ""},
        {"--status, all good", okA + okB, {"--status"}, 0, "", ""},
        {"--ignore-missing", okA + gone, {"--ignore-missing"}, 0, a + ": OK\n", ""},
        {"--ignore-missing, nothing there", gone, {"--ignore-missing"}, 1, "",
         message("SUMS: no file was verified")},
        {"only malformed lines", junk + junk, {}, 1, "",
         message("SUMS: no properly formatted key hash lines found")},
        {"a name held twice, plurals", badB + badB + gone + gone + junk + junk + okA, {}, 1,
         b + ": FAILED\n" + b + ": FAILED\n" + missing + ": FAILED open or read\n" + missing
             + ": FAILED open or read\n" + a + ": OK\n",
         cannotOpen + cannotOpen + message("WARNING: 2 lines are improperly formatted")
             + message("WARNING: 2 listed files could not be read")
             + message("WARNING: 2 computed checksums did NOT match")},
        {"a key file that holds no RSA key", hashA + "  " + testdata::keyPath("ec-p256.pem") + "\n", {}, 1,
         testdata::keyPath("ec-p256.pem") + ": FAILED open or read\n",
         message(testdata::keyPath("ec-p256.pem") + ": no RSA key in it (its key is of type EC)") + unread1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.write("sums", c.lines);
        std::vector<std::string> args = c.options;
        args.push_back("--check");
        args.push_back(file);
        const testprocess::Result r = tool(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        EXPECT_EQ(r.out, c.out);
        std::string err = c.err;
        for (std::size_t at = 0; (at = err.find("SUMS", at)) != std::string::npos;)
            err.replace(at, 4, file);
        EXPECT_EQ(r.err, err);
    }
}

TEST_F(ToolCheck, EachCheckFileIsCountedAndAMissingOneFails)
{
    const std::string good = folder.write("good", hashA + "  " + a + "\n");
    const std::string bad = folder.write("bad", wrong(hashA) + "  " + a + "\n");
    const std::string none = folder.file("none");
    const testprocess::Result r = tool({"-c", bad, none, good});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, a + ": FAILED\n" + a + ": OK\n");
    EXPECT_EQ(r.err, message("WARNING: 1 computed checksum did NOT match")
                         + message(none + ": No such file or directory"));

    // A FIFO without a writer is refused at once, not waited on.
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const testprocess::Result special = tool({"-c", fifo, good});
    EXPECT_EQ(special.exitStatus, 1);
    EXPECT_EQ(special.out, a + ": OK\n");
    EXPECT_EQ(special.err, message(fifo + ": not a regular file"));
}

TEST_F(ToolCheck, BlocksAndEveryKeyOfAFileCheckOut)
{
    const std::string pair = folder.write("pair.pem", testdata::readFile(a) + testdata::readFile(b));
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--block", a, b},
                                                 std::vector<std::string>{"--all", pair}}) {
        SCOPED_TRACE(args[0]);
        const testprocess::Result sums = tool(args);
        ASSERT_EQ(sums.exitStatus, 0) << sums.err;
        const testprocess::Result r = tool({"-c"}, sums.out);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        if (args[0] == "--all")
            EXPECT_EQ(r.out, pair + ": OK\n" + pair + ":2: OK\n");
        else
            EXPECT_EQ(r.out, a + ": OK\n" + b + ": OK\n");
    }
    // Key 2 of the pair is rsa2021's, so rsa2048's hash for it fails.
    const testprocess::Result r = tool({"-c"}, hashA + "  " + pair + ":2\n" + hashA + "  " + pair + ":3\n");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, pair + ":2: FAILED\n" + pair + ":3: FAILED open or read\n");
}

TEST_F(ToolCheck, ExpectTellsWhetherTheOneKeyHasTheHash)
{
    const testprocess::Result match = tool({"--expect=" + lower(hashA), testdata::keyPath("rsa2048-cert.der")});
    EXPECT_EQ(match.exitStatus, 0);
    EXPECT_EQ(match.out, "");
    EXPECT_EQ(match.err, "");

    const testprocess::Result differs = tool({"--expect", hashA, b});
    EXPECT_EQ(differs.exitStatus, 1);
    EXPECT_EQ(differs.out, "");
    EXPECT_EQ(differs.err, message(b + ": the key hash is " + hashB + ", not " + hashA));

    const testprocess::Result unread = tool({"--expect=" + hashA, missing});
    EXPECT_EQ(unread.exitStatus, 1);
    EXPECT_EQ(unread.err, cannotOpen);

    const testprocess::Result fromInput = tool({"--expect=" + hashB}, testdata::readFile(b));
    EXPECT_EQ(fromInput.exitStatus, 0);
}
