// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash's output: the key block, the output forms (the C form
// compiled), names escaped as sha256sum escapes them, files with more than
// one key, the output file and lost output.

#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include <VarnelLib.h>

#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using tooltest::message;
using tooltest::tool;

namespace {

std::string bytesOfHex(const std::string &hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The key hash of a public key block: its SHA-256's first 16 bytes.
std::string hashOfBlock(const std::string &block)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(block.data()), block.size(), digest);
    return testdata::hexOf(digest, 16);
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace

TEST(ToolOutput, BlocksHashToTheIndependentlyComputedKeyHashes)
{
    std::vector<std::string> args = {"--block", "--format=hex"};
    std::vector<std::string> expected;
    for (const testdata::ExpectedKey &key : testdata::expectedKeys()) {
        if (key.hashable()) {
            args.push_back(testdata::keyPath(key.file));
            expected.push_back(key.expected);
        }
    }
    const testprocess::Result r = tool(args);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(args[i + 2]);
        ASSERT_EQ(lines[i].size(), 552u);
        EXPECT_EQ(hashOfBlock(bytesOfHex(lines[i])), expected[i]);
    }

    // The raw block is those bytes, and the sum form carries the same digits.
    const std::string key = testdata::keyPath("rsa2048-cert.der");
    const testprocess::Result raw = tool({"--block", "--raw", key});
    ASSERT_EQ(raw.out.size(), 276u);
    EXPECT_EQ(hashOfBlock(raw.out), testdata::expectedHashOf("rsa2048.pem"));
    const testprocess::Result sum = tool({"--block", key});
    EXPECT_EQ(sum.out, testdata::hexOf(reinterpret_cast<const unsigned char *>(raw.out.data()), 276)
                           + "  " + key + "\n");
    EXPECT_EQ(tool({"--block", "--expect=" + linesOf(sum.out)[0].substr(0, 552), key}).exitStatus, 0);
}

TEST(ToolOutput, TheCFormCompilesToTheBytes)
{
#if !defined(VARNEL_C_COMPILER)
    GTEST_SKIP() << "no C compiler found";
#else
    const testdata::TempFolder folder;
    const std::string plainKey = testdata::keyPath("rsa2048.pem");
    // A path that holds "*/" must not end the comment that names it.
    std::filesystem::create_directory(folder.file("keys*"));
    const std::string oddKey = folder.write("keys*/key.pem", testdata::readFile(plainKey));
    struct Case {
        std::vector<std::string> options;
        const char *ident;
        std::size_t size;
        std::string key;
    };
    const Case cases[] = {
        {{"--format=c"}, "varnel_key_hash", 16, plainKey},
        {{"--format=c", "--block"}, "varnel_key_block", 276, plainKey},
        {{"--format", "c", "--name=boot_key_hash"}, "boot_key_hash", 16, oddKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ident);
        const std::string &key = c.key;
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", folder.file("key.h"), key});
        const testprocess::Result made = tool(args);
        ASSERT_EQ(made.exitStatus, 0) << made.err;
        const std::string fragment = testdata::readFile(folder.file("key.h"));
        EXPECT_NE(fragment.find(key == oddKey ? folder.path() + "/keys*\\/key.pem" : key), std::string::npos)
            << "the comment names the key file: " << fragment;
        EXPECT_NE(fragment.find(std::string("varnel-keyhash ") + VarnelLib::getVersion()), std::string::npos);
        if (c.size == 16) {
            EXPECT_NE(fragment.find(std::string("const unsigned char ") + c.ident + "[16] = { 0x"),
                      std::string::npos) << fragment;
        }

        const std::string ident = c.ident;
        folder.write("main.c", "#include <stdio.h>\n#include \"key.h\"\n"
                               "int main(void)\n{\n"
                               "    for (size_t i = 0; i < sizeof " + ident + "; ++i)\n"
                               "        printf(\"%02X\", " + ident + "[i]);\n"
                               "    return 0;\n}\n");
        const testprocess::Result compiled = testprocess::run(
            {VARNEL_C_COMPILER, "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-o",
             folder.file("print-key"), folder.file("main.c")});
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
        const testprocess::Result printed = testprocess::run({folder.file("print-key")});
        ASSERT_EQ(printed.out.size(), 2 * c.size);
        const std::string hash = c.size == 16 ? printed.out : hashOfBlock(bytesOfHex(printed.out));
        EXPECT_EQ(hash, testdata::expectedHashOf("rsa2048.pem"));
    }
#endif
}

TEST(ToolOutput, NamesWithLineEndsAndBackslashesRoundTrip)
{
    const testdata::TempFolder folder;
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const std::string name = folder.write("new\nline\\back.pem", testdata::readFile(testdata::keyPath("rsa2048.pem")));
    const std::string escaped = folder.path() + "/new\\nline\\\\back.pem";

    const testprocess::Result sum = tool({name});
    EXPECT_EQ(sum.exitStatus, 0);
    EXPECT_EQ(sum.out, "\\" + hash + "  " + escaped + "\n");
    const testprocess::Result check = tool({"-c"}, sum.out);
    EXPECT_EQ(check.exitStatus, 0) << check.err;
    EXPECT_EQ(check.out, "\\" + escaped + ": OK\n");

    const testprocess::Result zero = tool({"-z", name, name});
    EXPECT_EQ(zero.out, hash + "  " + name + '\0' + hash + "  " + name + '\0');
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-c", "-z"},
                                                 std::vector<std::string>{"-c"}}) {
        SCOPED_TRACE(args.size() == 2 ? "-c -z" : "-c");
        const testprocess::Result zeroCheck = tool(args, zero.out);
        EXPECT_EQ(zeroCheck.exitStatus, 0) << zeroCheck.err;
        EXPECT_EQ(zeroCheck.out, "\\" + escaped + ": OK\n\\" + escaped + ": OK\n");
    }

    // A backslash alone escapes the sum line, but cannot break a check line.
    const std::string slashName = folder.write("back\\slash.pem", testdata::readFile(testdata::keyPath("rsa2048.pem")));
    const testprocess::Result slash = tool({slashName});
    EXPECT_EQ(slash.out, "\\" + hash + "  " + folder.path() + "/back\\\\slash.pem\n");
    EXPECT_EQ(tool({"-c"}, slash.out).out, slashName + ": OK\n");

    // Error lines quote such names.
    const testprocess::Result missing = tool({folder.file("gone\nkey's.pem")});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err, message("'" + folder.path() + "/gone'$'\\n''key'\\''s.pem': cannot be opened: "
                                   "No such file or directory"));
}

// A name is the bytes it was given as, whatever the locale: one that is not
// UTF-8 (a Latin-1 e acute, as old files carry; here beside UTF-8 Cyrillic)
// opens, goes out unchanged in output and error lines, and comes back
// through a check file.
TEST(ToolOutput, NamesThatAreNotUtf8StayTheirBytes)
{
    const testdata::TempFolder folder;
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const std::string hash2021 = testdata::expectedHashOf("rsa2021.pem");
    const std::string name = folder.write("caf\xE9 \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87.pem", testdata::readFile(testdata::keyPath("rsa2048.pem")));
    const std::string twoKeys = folder.write("two\xE9\n.pem", testdata::readFile(testdata::keyPath("rsa2048.pem"))
                                                                + testdata::readFile(testdata::keyPath("rsa2021.pem")));
    const std::string twoKeysEscaped = folder.path() + "/two\xE9\\n.pem";
    const std::string missing = folder.file("gone\xE9.pem");
    const char *previous = std::getenv("LC_ALL");
    const std::string restore = previous ? previous : "";

    for (const char *locale : {"", "C", "C.UTF-8"}) {
        SCOPED_TRACE(std::string("LC_ALL=") + locale);
        setenv("LC_ALL", locale, 1);

        const testprocess::Result sum = tool({name, "--all", twoKeys});
        EXPECT_EQ(sum.exitStatus, 0) << sum.err;
        const std::string sums = hash + "  " + name + "\n" + "\\" + hash + "  " + twoKeysEscaped + "\n"
                                 + "\\" + hash2021 + "  " + twoKeysEscaped + ":2\n";
        EXPECT_EQ(sum.out, sums);

        const std::string sumFile = folder.write("sums\xE9", sum.out);
        const testprocess::Result check = tool({"-c", sumFile});
        EXPECT_EQ(check.exitStatus, 0) << check.err;
        EXPECT_EQ(check.out, name + ": OK\n\\" + twoKeysEscaped + ": OK\n\\" + twoKeysEscaped + ":2: OK\n");

        const testprocess::Result gone = tool({missing});
        EXPECT_EQ(gone.exitStatus, 1);
        EXPECT_EQ(gone.err, message(missing + ": cannot be opened: No such file or directory"));
        const testprocess::Result goneListed = tool({"-c"}, hash + "  " + missing + "\n");
        EXPECT_EQ(goneListed.out, missing + ": FAILED open or read\n");
        EXPECT_EQ(goneListed.err, message(missing + ": cannot be opened: No such file or directory")
                                      + message("WARNING: 1 listed file could not be read"));

        const std::string outFile = folder.file("out\xE9.sum");
        const testprocess::Result written = tool({"-o", outFile, name});
        EXPECT_EQ(written.exitStatus, 0) << written.err;
        EXPECT_EQ(testdata::readFile(outFile), hash + "  " + name + "\n");
    }
    if (previous)
        setenv("LC_ALL", restore.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(ToolOutput, AFileWithMoreKeysGivesTheFirstOrAllOfThem)
{
    const testdata::TempFolder folder;
    std::string pem;
    for (const char *part : {"rsa2048.pem", "ec-p256.pem", "rsa2021.pem", "rsa1024.pem"})
        pem += testdata::readFile(testdata::keyPath(part));
    const std::string name = folder.write("keys.pem", pem);
    const std::string hash2048 = testdata::expectedHashOf("rsa2048.pem");

    const testprocess::Result first = tool({name});
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(first.out, hash2048 + "  " + name + "\n");
    EXPECT_EQ(first.err, message(name + ": warning: holds more than one RSA key; the first is hashed"
                                        " (--all hashes each)"));

    const testprocess::Result all = tool({"--all", name});
    EXPECT_EQ(all.exitStatus, 1);
    EXPECT_EQ(all.out, hash2048 + "  " + name + "\n" + testdata::expectedHashOf("rsa2021.pem") + "  " + name
                           + ":2\n");
    EXPECT_EQ(all.err, message(name + ":3: modulus of 1024 bits is too short for the key hash (keys of 2021 "
                                      "to 2048 bits work)"));
}

TEST(ToolOutput, AnOutputFileAppearsWholeOrNotAtAll)
{
    const testdata::TempFolder folder;
    const std::string good = testdata::keyPath("rsa2048.pem");
    const std::string out = folder.file("keys.sum");
    const std::string line = testdata::expectedHashOf("rsa2048.pem") + "  " + good + "\n";

    const testprocess::Result written = tool({"-o", out, good, good});
    EXPECT_EQ(written.exitStatus, 0);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(testdata::readFile(out), line + line);

    // A key that cannot be hashed: the old file stays, and no temporary
    // file is left beside it; with no old file, none appears.
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "replacing a file" : "a new file");
        if (!existed)
            std::remove(out.c_str());
        const testprocess::Result failed = tool({"-o", out, good, testdata::keyPath("rsa1024.pem")});
        EXPECT_EQ(failed.exitStatus, 1);
        EXPECT_EQ(folder.names(), existed ? std::vector<std::string>{"keys.sum"} : std::vector<std::string>{});
        if (existed) {
            EXPECT_EQ(testdata::readFile(out), line + line);
        }
    }

    // A FIFO (as a device would be: not tried here, a regression would
    // replace a device of the machine) is not replaced by a regular file.
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const testprocess::Result refused = tool({"-o", fifo, good});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find(fifo + ": cannot be written: not a regular file"), std::string::npos) << refused.err;
    struct stat status {};
    ASSERT_EQ(stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    std::remove(fifo.c_str());

    const std::string noFolder = folder.file("no-folder/keys.sum");
    const testprocess::Result unwritable = tool({"-o", noFolder, good});
    EXPECT_EQ(unwritable.exitStatus, 1);
    EXPECT_EQ(unwritable.err.rfind(message(noFolder + ": cannot be written: ").substr(0, 40), 0), 0u)
        << unwritable.err;
}

TEST(ToolOutput, LostOutputFailsWithOneMessage)
{
    if (!std::ifstream("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Far more output than one stdio buffer, so that writes fail before the
    // final flush.
    const std::string key = testdata::keyPath("rsa2048.pem");
    std::vector<std::string> manyKeys(2000, key);
    const testdata::TempFolder folder;
    std::string sums;
    for (int i = 0; i < 2000; ++i)
        sums += testdata::expectedHashOf("rsa2048.pem") + "  " + key + "\n";
    const std::string sumFile = folder.write("sums", sums);
    const std::vector<std::vector<std::string>> runs = {
        manyKeys, {key}, {"--raw", key}, {"--format=c", "--block", key}, {"-c", sumFile}, {"--help"},
        {"--version"}};
    for (const std::vector<std::string> &args : runs) {
        SCOPED_TRACE(args[0] + " (" + std::to_string(args.size()) + " arguments)");
        const testprocess::Result r = tooltest::toolWithOutputTo(args, "/dev/full");
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.err, message("cannot write standard output: No space left on device"));
    }
}
