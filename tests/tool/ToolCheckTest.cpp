// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash --check and --expect: lines as the tool writes them are
// read back and checked, with sha256sum's reports and exit statuses.

#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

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
    // A check file of `lines`, checked with `options`, and what the run must
    // give; SUMS in `err` stands for the check file's name.
    struct CheckCase {
        const char *what;
        std::string lines;
        std::vector<std::string> options;
        int exitStatus;
        std::string out;
        std::string err;
    };
    template <std::size_t N>
    void expectChecks(const CheckCase (&cases)[N])
    {
        for (const CheckCase &c : cases) {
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

    // ASCII `text` as UTF-16 with its byte-order mark.
    static std::string utf16(const std::string &text, bool bigEndian)
    {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : text)
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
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
    // NAME:K is key K of NAME only where no file has the whole name, for K
    // from 2 to 999999999.
    const std::string one = folder.write("one.pem", testdata::readFile(a));
    const std::string two = folder.write("two.pem", testdata::readFile(a));
    folder.write("two.pem:1", testdata::readFile(b));
    const auto noFile = [&](const std::string &name) {
        return message(name + ": cannot be opened: No such file or directory") + unread1;
    };
    // Lines up to 256 KiB are read; a longer one is improperly formatted,
    // whatever follows in it. A name that fills 256 KiB is too long to open.
    const std::size_t longest = 256u << 10;
    const auto filling = [&](std::size_t size) { return std::string(size - 34 - a.size(), '/') + a; };
    const std::string longName = filling(longest);
    const auto junkThenLine = [&](std::size_t size) { return std::string(size, 'x') + okA + okB; };
    const CheckCase cases[] = {
        {"NAME:1 that is a file", hashB + "  " + two + ":1\n", {}, 0, two + ":1: OK\n", ""},
        {"NAME:1 that is none", hashA + "  " + one + ":1\n", {}, 1, one + ":1: FAILED open or read\n",
         noFile(one + ":1")},
        {"NAME:0", hashA + "  " + one + ":0\n", {}, 1, one + ":0: FAILED open or read\n", noFile(one + ":0")},
        {"NAME and a huge number", hashA + "  " + one + ":4000000000\n", {}, 1,
         one + ":4000000000: FAILED open or read\n", noFile(one + ":4000000000")},
        {"NAME and the largest key number", hashA + "  " + one + ":999999999\n", {}, 1,
         one + ":999999999: FAILED open or read\n",
         message(one + ":999999999: holds no RSA key number 999999999") + unread1},
        {"a line of 256 KiB", hashA + "  " + longName + "\n" + okB, {}, 1,
         longName + ": FAILED open or read\n" + b + ": OK\n",
         message(longName + ": cannot be opened: File name too long") + unread1},
        {"a line of 256 KiB and a byte", hashA + "  " + filling(longest + 1) + "\n" + okB, {}, 0, b + ": OK\n",
         junk1},
        {"a last line of 256 KiB and a byte, without a line end", okB + hashA + "  " + filling(longest + 1), {}, 0,
         b + ": OK\n", junk1},
        {"320 KiB of junk, then a line", junkThenLine(320u << 10), {}, 0, b + ": OK\n", junk1},
        {"384 KiB of junk, then a line", junkThenLine(384u << 10), {}, 0, b + ": OK\n", junk1},
        {"1 MiB of junk, then a line", junkThenLine(1u << 20), {}, 0, b + ": OK\n", junk1},
        {"a last line without a line end", okA + hashB + "  " + b, {}, 0, a + ": OK\n" + b + ": OK\n", ""},
        {"a last line with LF", okA + okB, {}, 0, a + ": OK\n" + b + ": OK\n", ""},
        {"a last line with CR LF", okA + hashB + "  " + b + "\r\n", {}, 0, a + ": OK\n" + b + ": OK\n", ""},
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
        // sha256sum's forms: one blank after the digits, blanks in front,
        // comments and empty lines, which are not counted.
        {"one space, blanks in front", hashA + " " + a + "\n \t" + hashB + " " + b + "\n", {}, 0,
         a + ": OK\n" + b + ": OK\n", ""},
        {"comments and empty lines", "# keys\n\n" + okA + "\r\n" + okB, {"--strict"}, 0, a + ": OK\n" + b + ": OK\n",
         ""},
        {"an unknown escape", "\\" + hashA + "  " + a + "\\q\n" + okB, {}, 0, b + ": OK\n", junk1},
        // A byte-order mark in front (Notepad, PowerShell) is nothing: the
        // first line is checked like the others.
        {"a byte-order mark", "\xEF\xBB\xBF" + wrong(hashA) + "  " + a + "\n" + okB, {}, 1,
         a + ": FAILED\n" + b + ": OK\n", message("WARNING: 1 computed checksum did NOT match")},
        {"a byte-order mark, --status", "\xEF\xBB\xBF" + wrong(hashA) + "  " + a + "\n" + okB, {"--status"}, 1,
         "", ""},
        {"UTF-16, little-endian", utf16(okA, false), {}, 1, "",
         message("SUMS: is UTF-16 text (little-endian, as PowerShell 5.1 writes files), which is not read: "
                 "write it as UTF-8")},
        {"UTF-16, big-endian", utf16(okA, true), {"--status"}, 1, "",
         message("SUMS: is UTF-16 text (big-endian, as PowerShell 5.1 writes files), which is not read: "
                 "write it as UTF-8")},
        {"a line longer than any check line", okA + hashB + "  " + std::string(300000, 'x') + "\n" + okB, {"--warn"},
         0, a + ": OK\n" + b + ": OK\n",
         message("SUMS: 2: improperly formatted key hash line") + junk1},
    };
    expectChecks(cases);
}

// A zero byte within the first line's reach marks -z lines, unless a
// comment or an empty line ends in a line feed before it (-z writes
// neither): then lines end in line feeds, and a zero byte is inside a line.
// In a file that mixes both (a comment in front of -z output), no listed
// key is passed over unseen: each is checked, told of as unreadable or
// counted as improperly formatted.
TEST_F(ToolCheck, TheFirstLineTellsHowLinesEnd)
{
    const std::string z(1, '\0');
    const std::string junk1 = message("WARNING: 1 line is improperly formatted");
    const std::string unread1 = message("WARNING: 1 listed file could not be read");
    const std::string noLines = message("SUMS: no properly formatted key hash lines found");
    const std::string okA = hashA + "  " + a + "\n";
    const CheckCase cases[] = {
        {"a comment, then -z lines", "# keys\n" + wrong(hashA) + "  " + a + z + hashB + "  " + b + z, {}, 1, "",
         noLines},
        {"a comment, a line, then a -z line", "# keys\n" + okA + wrong(hashB) + "  " + b + z, {}, 0, a + ": OK\n",
         junk1},
        {"an empty line, a line, then a -z line, --strict", "\r\n" + okA + wrong(hashB) + "  " + b + z,
         {"--strict"}, 1, a + ": OK\n", junk1},
        {"a comment, a line, then a comment with a zero byte", "#\n" + okA + "# c" + z + wrong(hashB) + "  " + b + "\n",
         {}, 0, a + ": OK\n", junk1},
        {"-z lines", hashA + "  " + a + z + hashB + "  " + b + z, {}, 0, a + ": OK\n" + b + ": OK\n", ""},
        {"a line, then a -z line", okA + hashB + "  " + b + z, {}, 1,
         "\\" + a + "\\n" + hashB + "  " + b + ": FAILED open or read\n",
         message("'" + a + "'$'\\n''" + hashB + "  " + b + "': cannot be opened: No such file or directory")
             + unread1},
        {"a -z line, then a comment with a line feed",
         hashA + "  " + a + z + "# c\n" + wrong(hashB) + "  " + b + "\n", {"--strict"}, 1, a + ": OK\n", junk1},
        {"a -z line, then a line, --ignore-missing", hashA + "  " + a + z + wrong(hashB) + "  " + b + "\n",
         {"--ignore-missing"}, 1, a + ": OK\n\\" + b + "\\n: FAILED open or read\n",
         message("'" + b + "'$'\\n': cannot be opened: No such file or directory") + unread1},
    };
    expectChecks(cases);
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

    // A device is refused at once, not read (FIFOs and pipes are read:
    // Tool.PipesAndFifosThatTheUserNamesAreRead).
    const testprocess::Result special = tool({"-c", "/dev/zero", good});
    EXPECT_EQ(special.exitStatus, 1);
    EXPECT_EQ(special.out, a + ": OK\n");
    EXPECT_EQ(special.err, message("/dev/zero: not a regular file"));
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

// Check lines are read as coreutils' sha256sum -c reads its own: each list
// goes through /usr/bin/sha256sum (with SHA-256 digits) and through the tool
// (with the key hash), and both take the same lines, for the same names,
// and refuse the same ones.
TEST_F(ToolCheck, LinesAreReadAsSha256sumReadsThem)
{
    const std::string sha256sum = "/usr/bin/sha256sum";
    if (testprocess::run({sha256sum, "--version"}).exitStatus != 0)
        GTEST_SKIP() << "no " << sha256sum;
    const std::string key = folder.write("key.pem", testdata::readFile(a));
    const std::string digest = testprocess::run({sha256sum, key}).out.substr(0, 64);
    // H stands for the digits, K for the key file's name.
    const std::vector<std::vector<std::string>> lists = {
        {"H  K"}, {"H K"}, {"H\tK"}, {"H *K"}, {"  \tH  K"}, {"  H K"}, {"H \tK"}, {"H   K"},
        {"H K", "H  K"}, {"H  K", "H K"}, {"H *K", "H K"},
        {"# a comment", "", "H  K"}, {" # not a comment", "  ", "H  K"},
        {"H  K\r"}, {"H  K "}, {"H  K", "H  K\t"},
        {"H  "}, {"H x"}, {"H *"}, {"H  *"}, {"H"}, {"H "}, {"Hx  K"}, {"xH  K"},
        {"\\H  K"}, {"\\H  a\\\\b"}, {"\\H  a\\nb"}, {"\\H  a\\qb"}, {"\\H  ab\\"}, {" \\H  a\\nb"}, {"\\ H  K"},
        {"\\\\H  K"}, {"H  a\\b"}, {"H  a\\nb"},
    };
    for (const std::vector<std::string> &list : lists) {
        std::string forSha256sum;
        std::string forTool;
        for (std::string line : list) {
            for (std::size_t at = 0; (at = line.find('K', at)) != std::string::npos;)
                line.replace(at, 1, key);
            const std::size_t h = line.find('H');
            std::string toolLine = line;
            if (h != std::string::npos) {
                line.replace(h, 1, digest);
                toolLine.replace(h, 1, hashA);
            }
            forSha256sum += line + "\n";
            forTool += toolLine + "\n";
        }
        SCOPED_TRACE(forTool);
        const testprocess::Result expected = testprocess::run({sha256sum, "--warn", "-c", folder.write("list", forSha256sum)});
        const testprocess::Result r = tool({"--warn", "-c", folder.write("list", forTool)});
        EXPECT_EQ(r.exitStatus, expected.exitStatus);
        EXPECT_EQ(r.out, expected.out) << expected.err;
        // The same lines are improperly formatted.
        const auto malformed = [](const std::string &err) {
            std::string numbers;
            for (std::size_t at = 0; (at = err.find(": improperly formatted", at)) != std::string::npos; ++at)
                numbers += err.substr(err.rfind(' ', at - 1), at - err.rfind(' ', at - 1)) + ",";
            return numbers;
        };
        EXPECT_EQ(malformed(r.err), malformed(expected.err)) << r.err << expected.err;
    }
    // A listed "-" is standard input, which a list read from it cannot name.
    EXPECT_EQ(tool({"-c"}, hashA + "  -\n").err, message("-: no properly formatted key hash lines found"));
}

// Names as check lines carry them: a carriage return (escaped), and names
// written on Windows, whose backslashes are slashes here unless a file has
// the name as written.
TEST_F(ToolCheck, NamesWithCarriageReturnsAndWindowsSeparators)
{
    const std::string key = testdata::readFile(a);
    const std::string crName = folder.write("cr\rkey.pem", key);
    const testprocess::Result sums = tool({crName});
    ASSERT_EQ(sums.out, "\\" + hashA + "  " + folder.path() + "/cr\\rkey.pem\n");
    const testprocess::Result crCheck = tool({"-c"}, sums.out);
    EXPECT_EQ(crCheck.exitStatus, 0) << crCheck.err;
    EXPECT_EQ(crCheck.out, "\\" + folder.path() + "/cr\\rkey.pem: OK\n");

    ASSERT_EQ(mkdir(folder.file("keys").c_str(), 0700), 0);
    folder.write("keys/signing.pem", testdata::readFile(a) + testdata::readFile(b));
    folder.write("keys\\own.pem", key);
    const std::string windows = folder.path() + "\\\\keys\\\\signing.pem";
    const std::string shown = folder.path() + "\\keys\\signing.pem";
    const std::string own = folder.path() + "/keys\\\\own.pem";
    const testprocess::Result r = tool({"-c"}, "\\" + hashA + "  " + windows + "\n\\" + hashB + "  " + windows
                                                   + ":2\n\\" + hashA + "  " + own + "\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, shown + ": OK\n" + shown + ":2: OK\n" + folder.path() + "/keys\\own.pem: OK\n");
}

// With -o the report is written whatever the check found: it is the result.
TEST_F(ToolCheck, TheReportIsWrittenWhenAKeyFails)
{
    const std::string report = folder.file("report");
    const std::string list = folder.write("list", hashA + "  " + a + "\n" + wrong(hashB) + "  " + b + "\n");
    const testprocess::Result r = tool({"-c", "-o", report, list});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message("WARNING: 1 computed checksum did NOT match"));
    EXPECT_EQ(testdata::readFile(report), a + ": OK\n" + b + ": FAILED\n");
    // A check file that cannot be read is a failure of the check too.
    EXPECT_EQ(tool({"-c", "-o", report, missing}).exitStatus, 1);
    EXPECT_EQ(testdata::readFile(report), "");
}

// Every key of a file is read once whatever the order of its lines; keys
// that no line checks, and a key that the library's key sources do not read
// as the tool does, are told of.
TEST_F(ToolCheck, KeysOfOneFileAndWhatTheListLeavesOut)
{
    const std::string three = folder.write("three.pem", testdata::readFile(a) + testdata::readFile(b)
                                                            + testdata::readFile(a));
    const std::string line1 = hashA + "  " + three + "\n";
    const std::string line2 = hashB + "  " + three + ":2\n";
    const std::string line3 = hashA + "  " + three + ":3\n";
    const std::string moreThanOne = message(three + ": warning: holds more than one RSA key; only the first is checked");
    const struct {
        const char *what;
        std::string lines;
        std::vector<std::string> options;
        std::string out;
        std::string err;
    } cases[] = {
        {"every key, in any order", line3 + line1 + line2, {}, three + ":3: OK\n" + three + ": OK\n" + three + ":2: OK\n", ""},
        {"the first key alone", line1, {}, three + ": OK\n", moreThanOne},
        {"the first two", line1 + line2, {}, three + ": OK\n" + three + ":2: OK\n",
         message(three + ": warning: holds more RSA keys than the first 2, which are checked")},
        {"--status", line1, {"--status"}, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.options;
        args.push_back("-c");
        const testprocess::Result r = tool(args, c.lines);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }

    // --expect compares the first key, and says so.
    const testprocess::Result expect = tool({"--expect=" + hashA, three});
    EXPECT_EQ(expect.exitStatus, 0);
    EXPECT_EQ(expect.err, message(three + ": warning: holds more than one RSA key; the first is compared"));

    // A header line in a PUBLIC KEY block: the key is checked, with the
    // library's view beside it.
    std::string pem = testdata::readFile(a);
    pem.insert(pem.find('\n') + 1, "Comment: test key\n\n");
    const std::string commented = folder.write("commented.pem", pem);
    const std::string libraryWarning = message(commented + ": warning: the library's key sources do not read this "
                                                           "file: its PUBLIC KEY block on line 1 has header lines "
                                                           "(\"Name: value\"), which only encrypted blocks may have");
    const testprocess::Result checked = tool({"-c"}, hashA + "  " + commented + "\n");
    EXPECT_EQ(checked.exitStatus, 0);
    EXPECT_EQ(checked.out, commented + ": OK\n");
    EXPECT_EQ(checked.err, libraryWarning);
    EXPECT_EQ(tool({"--expect=" + hashA, commented}).err, libraryWarning);
}

TEST_F(ToolCheck, ACheckFileOver256MiBIsNotRead)
{
    const std::string large = folder.file("large");
    {
        std::ofstream(large) << "";
    }
    ASSERT_EQ(truncate(large.c_str(), (256 << 20) + 1), 0);
    const testprocess::Result r = tool({"-c", large});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, message(large + ": larger than 256 MiB, which no check file is"));
}
