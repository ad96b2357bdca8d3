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

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using tooltest::message;
using tooltest::expectRuns;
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

    // Through a symbolic link, the link stays and the file it names is
    // replaced.
    const std::string named = folder.write("named.sum", "old\n");
    const std::string link = folder.file("link.sum");
    ASSERT_EQ(symlink("named.sum", link.c_str()), 0);
    EXPECT_EQ(tool({"-o", link, good}).exitStatus, 0);
    struct stat linkStatus {};
    ASSERT_EQ(lstat(link.c_str(), &linkStatus), 0);
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));
    EXPECT_EQ(testdata::readFile(named), line);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"link.sum", "named.sum"}));

    // A file whose commit fails (fsync gives EIO) is not put in place: the
    // run fails and the old file stays.
#if defined(VARNEL_FAILING_FSYNC)
    folder.write("keys.sum", "old\n");
    const testprocess::Result lost = testprocess::runForked([&] {
        setenv("LD_PRELOAD", VARNEL_FAILING_FSYNC, 1);
        // AddressSanitizer would refuse a library loaded before its own.
        const char *asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0").c_str(), 1);
        execl(VARNEL_TOOL_FILE, VARNEL_TOOL_FILE, "-o", out.c_str(), good.c_str(), static_cast<char *>(nullptr));
        return 127;
    });
    EXPECT_EQ(lost.exitStatus, 1);
    EXPECT_EQ(lost.err, message("cannot write " + out + ": Input/output error"));
    EXPECT_EQ(testdata::readFile(out), "old\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"keys.sum", "link.sum", "named.sum"}));
#endif

    // With standard output closed, -o /dev/null is no standard stream but a
    // device, which is not replaced.
    testprocess::Redirections noOutput;
    noOutput.closed = {1};
    const testprocess::Result closed = testprocess::runRedirected({VARNEL_TOOL_FILE, "-o", "/dev/null", good}, noOutput);
    EXPECT_EQ(closed.exitStatus, 1);
    EXPECT_EQ(closed.err, message("/dev/null: cannot be written: not a regular file, which is all -o replaces "
                                  "(redirect standard output to a pipe or device)"));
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

// A chain whose first key has no key hash (a root of 3072 bits before the
// 2048-bit key): without --all the warning says that nothing was hashed;
// with --skip-unhashable the key that has one is recorded and the run
// succeeds, each skipped key named.
TEST(ToolOutput, KeysWithoutAKeyHashAreToldOrSkipped)
{
    const testdata::TempFolder folder;
    const std::string chain = folder.write("chain.pem", testdata::readFile(testdata::keyPath("rsa3072.pem"))
                                                            + testdata::readFile(testdata::keyPath("rsa2048.pem")));
    const std::string small = folder.write("small.pem", testdata::readFile(testdata::keyPath("rsa1024.pem")));
    const std::string tooLong = "modulus of 3072 bits is too long for the key hash (keys of 2021 to 2048 bits work)";
    const std::string tooShort = "modulus of 1024 bits is too short for the key hash (keys of 2021 to 2048 bits work)";
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    expectRuns({
        {{chain}, 1, "",
         message(chain + ": " + tooLong)
             + message(chain + ": warning: holds more than one RSA key; the first has no key hash and the others"
                               " are not tried (--all hashes each)")},
        {{"--all", chain}, 1, hash + "  " + chain + ":2\n", message(chain + ": " + tooLong)},
        {{"--all", "--skip-unhashable", chain}, 0, hash + "  " + chain + ":2\n",
         message(chain + ": skipped: " + tooLong)},
        {{"--skip-unhashable", "--all", small, chain}, 1, hash + "  " + chain + ":2\n",
         message(small + ": skipped: " + tooShort) + message(small + ": no key in it has a key hash")
             + message(chain + ": skipped: " + tooLong)},
    });
}

// -o onto one of its own inputs is refused before anything is read, as cp
// refuses to copy a file onto itself: by name, through a link, as standard
// input, as a check file and as a file that a check file names. A target
// that is the tool's own standard output is written as that stream.
TEST(ToolOutput, AnOutputFileThatIsAnInputIsNotReplaced)
{
    const testdata::TempFolder folder;
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const std::string key = folder.write("key.pem", pem);
    const std::string other = folder.write("other.pem", testdata::readFile(testdata::keyPath("rsa2021.pem")));
    ASSERT_EQ(symlink(key.c_str(), folder.file("link.pem").c_str()), 0);
    ASSERT_EQ(link(key.c_str(), folder.file("hard.pem").c_str()), 0);
    const std::string list = folder.write("list.sum", hash + "  " + key + "\n");
    const std::string names = folder.write("names.sum", hash + "  " + key + "\n");
    const auto refusal = [&](const std::string &target, const std::string &input) {
        return message(target + ": is also an input (" + input + "); not replaced");
    };
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string stdinPath;
        std::string err;
    };
    const Case cases[] = {
        {"by name", {"-o", key, other, key}, "", refusal(key, key)},
        {"a symbolic link", {"-o", folder.file("link.pem"), key}, "", refusal(folder.file("link.pem"), key)},
        {"a hard link", {"-o", folder.file("hard.pem"), key}, "", refusal(folder.file("hard.pem"), key)},
        {"standard input", {"-o", key, "-"}, key, refusal(key, "standard input")},
        {"a check file", {"-c", "-o", list, list}, "", refusal(list, list)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testprocess::Redirections redirections;
        redirections.inputPath = c.stdinPath;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), VARNEL_TOOL_FILE);
        const testprocess::Result r = testprocess::runRedirected(args, redirections);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(testdata::readFile(key), pem);
        EXPECT_EQ(testdata::readFile(list), hash + "  " + key + "\n");
    }

    // A key that a check file names is found to be the target only when its
    // line is read: it is not read, and the report replaces nothing.
    const testprocess::Result named = tool({"-c", "-o", key, names});
    EXPECT_EQ(named.exitStatus, 1);
    EXPECT_EQ(named.err, message(key + ": is the output file, which is not read")
                             + message("WARNING: 1 listed file could not be read")
                             + message(key + ": is also an input; not replaced"));
    EXPECT_EQ(testdata::readFile(key), pem);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"hard.pem", "key.pem", "link.pem", "list.sum",
                                                        "names.sum", "other.pem"}));

    // Standard output appended to a file: -o /dev/stdout appends as well.
    for (const char *stream : {"/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(stream);
        const std::string appended = folder.write("appended", "old line\n");
        testprocess::Redirections redirections;
        redirections.outputPath = appended;
        redirections.appendOutput = true;
        const testprocess::Result r = testprocess::runRedirected({VARNEL_TOOL_FILE, "-o", stream, key}, redirections);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(testdata::readFile(appended), "old line\n" + hash + "  " + key + "\n");
        std::remove(appended.c_str());
    }
}

// A replaced file keeps its mode, and as far as the system allows its owner
// and group; a set-ID bit stays only on a file whose owner stayed.
TEST(ToolOutput, AReplacedFileKeepsItsModeAndOwner)
{
    const testdata::TempFolder folder;
    const std::string key = testdata::keyPath("rsa2048.pem");
    const std::string line = testdata::expectedHashOf("rsa2048.pem") + "  " + key + "\n";
    const std::string out = folder.write("keys.sum", "old\n");
    struct stat status {};

    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    EXPECT_EQ(tool({"-o", out, key}).exitStatus, 0);
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(testdata::readFile(out), line);

    // A new file gets 0666 less the umask.
    const std::string made = folder.file("new.sum");
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(mask);
        std::remove(made.c_str());
        const testprocess::Result r = testprocess::runForked([&] {
            umask(mask);
            execl(VARNEL_TOOL_FILE, VARNEL_TOOL_FILE, "-o", made.c_str(), key.c_str(), static_cast<char *>(nullptr));
            return 127;
        });
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        ASSERT_EQ(stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
    }
    std::remove(made.c_str());

    if (geteuid() != 0)
        GTEST_SKIP() << "not run as root: owners are given away, and a file that the user may not write is made, by "
                        "root only";
    const uid_t nobody = 65534;
    struct Case {
        const char *what;
        uid_t owner;   // of the file before
        mode_t mode;   // before
        bool asNobody; // the tool runs as nobody (and so owns what it makes)
        uid_t ownerAfter;
        mode_t modeAfter;
        bool replaced = true; // false: refused, the file as it was
    };
    const Case cases[] = {
        {"root replaces nobody's file", nobody, 0600, false, nobody, 0600},
        {"root replaces nobody's set-ID file", nobody, 06755, false, nobody, 06755},
        {"nobody replaces root's set-ID file", 0, 06777, true, nobody, 0777},
        // The folder would let nobody rename a file onto it.
        {"nobody may not write its 0444 file", nobody, 0444, true, nobody, 0444, false},
    };
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    // Nobody may not reach the tool in every build tree (one under a
    // private temporary folder, as a package build has).
    const bool nobodyRunsTheTool = testprocess::runForked([&] {
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            return 1;
        return access(VARNEL_TOOL_FILE, X_OK) == 0 && access(key.c_str(), R_OK) == 0 ? 0 : 1;
    }).exitStatus == 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && !nobodyRunsTheTool) {
            std::printf("nobody cannot run %s here: \"%s\" is not tried\n", VARNEL_TOOL_FILE, c.what);
            continue;
        }
        folder.write("keys.sum", "old\n");
        ASSERT_EQ(chown(out.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
        const testprocess::Result r = testprocess::runForked([&] {
            if (c.asNobody && (setgid(nobody) != 0 || setuid(nobody) != 0))
                return 126;
            execl(VARNEL_TOOL_FILE, VARNEL_TOOL_FILE, "-o", out.c_str(), key.c_str(), static_cast<char *>(nullptr));
            return 127;
        });
        EXPECT_EQ(r.exitStatus, c.replaced ? 0 : 1) << r.err;
        if (!c.replaced) {
            EXPECT_EQ(r.err, message(out + ": cannot be written: Permission denied"));
        }
        ASSERT_EQ(stat(out.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.ownerAfter);
        EXPECT_EQ(status.st_gid, c.ownerAfter);
        EXPECT_EQ(status.st_mode & 07777, c.modeAfter);
        EXPECT_EQ(testdata::readFile(out), c.replaced ? line : "old\n");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"keys.sum"});
    }
}

// Started with standard streams closed, the tool's files do not become
// them: the warnings do not land in the -o file, and "-" does not read a
// descriptor that the tool opened itself. Results for a closed standard
// output are lost output.
TEST(ToolOutput, ClosedStandardStreamsStayClosed)
{
    const testdata::TempFolder folder;
    const std::string twoKeys = folder.write("two.pem", testdata::readFile(testdata::keyPath("rsa2048.pem"))
                                                          + testdata::readFile(testdata::keyPath("rsa2021.pem")));
    const std::string out = folder.file("out.sum");
    const std::string line = testdata::expectedHashOf("rsa2048.pem") + "  " + twoKeys + "\n";

    testprocess::Redirections noOutputs;
    noOutputs.closed = {1, 2};
    const testprocess::Result written = testprocess::runRedirected({VARNEL_TOOL_FILE, "-o", out, twoKeys}, noOutputs);
    EXPECT_EQ(written.exitStatus, 0);
    EXPECT_EQ(testdata::readFile(out), line);

    testprocess::Redirections noInput;
    noInput.closed = {0};
    const testprocess::Result fromInput = testprocess::runRedirected({VARNEL_TOOL_FILE, "-"}, noInput);
    EXPECT_EQ(fromInput.exitStatus, 1);
    EXPECT_EQ(fromInput.err, message("-: no RSA key in it"));

    testprocess::Redirections noOutput;
    noOutput.closed = {1};
    const testprocess::Result lost = testprocess::runRedirected({VARNEL_TOOL_FILE, twoKeys}, noOutput);
    EXPECT_EQ(lost.exitStatus, 1);
    EXPECT_EQ(lost.err, message(twoKeys + ": warning: holds more than one RSA key; the first is hashed (--all hashes each)")
                            + message("cannot write standard output: Bad file descriptor"));
}

// Out of memory (a 15 MB input under a limit of the address space a little
// above what the tool needs to start) is told as such, exit status 1, and
// the -o temporary file goes; so it does when a signal ends the tool
// (below).
TEST(ToolOutput, OutOfMemoryIsToldAndLeavesNoTemporaryFile)
{
    const testdata::TempFolder folder;
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    std::string big;
    while (big.size() < (15u << 20))
        big += pem;
    const std::string input = folder.write("big.pem", big);
    const std::string out = folder.file("out.sum");
    const auto limited = [&](rlim_t bytes, std::vector<std::string> args) {
        return testprocess::runForked([&] {
            const rlimit limit{bytes, bytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                return 126;
            std::vector<char *> argv{const_cast<char *>(VARNEL_TOOL_FILE)};
            for (std::string &arg : args)
                argv.push_back(&arg[0]);
            argv.push_back(nullptr);
            execv(VARNEL_TOOL_FILE, argv.data());
            return 127;
        });
    };
    // The least address space in which the tool starts at all (none under
    // a sanitizer, which reserves terabytes); 6 MiB more do not hold the
    // input's 15 MiB.
    rlim_t least = 0;
    for (rlim_t bytes = 2u << 20; bytes <= (512u << 20) && least == 0; bytes += 1u << 20) {
        if (limited(bytes, {"--version"}).exitStatus == 0)
            least = bytes;
    }
    if (least == 0)
        GTEST_SKIP() << "the tool does not start under a limit of its address space";
    const testprocess::Result r = limited(least + (6u << 20), {"-o", out, input});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, message("out of memory"));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"big.pem"});
}

TEST(ToolOutput, SignalsLeaveNoTemporaryFile)
{
    const testdata::TempFolder folder;
    const std::string out = folder.file("out.sum");
    // The tool waits on standard input, its temporary file made.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        testprocess::Started started({VARNEL_TOOL_FILE, "-o", out, "-"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (folder.names().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(folder.names().size(), 1u) << "no temporary file appeared";
        EXPECT_EQ(started.stopWith(signal), signal);
        EXPECT_EQ(folder.names(), std::vector<std::string>{});
    }
}

// The C form is a header that a program includes from two sources, and one
// of them twice, under strict warnings, with gcc and with clang.
TEST(ToolOutput, TheCFormIsAHeaderForAnyNumberOfSources)
{
    const std::vector<std::string> compilers = {
#if defined(VARNEL_GCC)
        VARNEL_GCC,
#endif
#if defined(VARNEL_CLANG)
        VARNEL_CLANG,
#endif
    };
    if (compilers.empty())
        GTEST_SKIP() << "neither gcc nor clang found";
    const testdata::TempFolder folder;
    const std::string key = testdata::keyPath("rsa2048.pem");
    const testprocess::Result made = tool({"--block", "--format=c", "--name=boot_key_block", "-o",
                                           folder.file("boot_key.h"), key});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    folder.write("first.c", "#include \"boot_key.h\"\n#include \"boot_key.h\"\n"
                            "unsigned char firstByte(void);\n"
                            "unsigned char firstByte(void) { return boot_key_block[0]; }\n");
    folder.write("main.c", "#include <stdio.h>\n#include \"boot_key.h\"\n"
                           "unsigned char firstByte(void);\n"
                           "int main(void)\n{\n"
                           "    size_t i;\n"
                           "    for (i = 0; i < BOOT_KEY_BLOCK_SIZE; ++i)\n"
                           "        printf(\"%02X\", boot_key_block[i]);\n"
                           "    return firstByte() == boot_key_block[0] && sizeof boot_key_block == 276 ? 0 : 1;\n"
                           "}\n");
    for (const std::string &compiler : compilers) {
        SCOPED_TRACE(compiler);
        std::vector<std::string> command = {compiler, "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic"};
        // gcc knows this warning only from version 14 on.
        folder.write("empty.c", "int empty;\n");
        if (testprocess::run({compiler, "-Wmissing-variable-declarations", "-Werror", "-c", "-o",
                              folder.file("empty.o"), folder.file("empty.c")}).exitStatus == 0
            || compiler.find("clang") != std::string::npos)
            command.push_back("-Wmissing-variable-declarations");
        command.insert(command.end(), {"-o", folder.file("print-block"), folder.file("main.c"), folder.file("first.c")});
        const testprocess::Result compiled = testprocess::run(command);
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
        const testprocess::Result printed = testprocess::run({folder.file("print-block")});
        EXPECT_EQ(printed.exitStatus, 0);
        ASSERT_EQ(printed.out.size(), 552u);
        EXPECT_EQ(hashOfBlock(bytesOfHex(printed.out)), testdata::expectedHashOf("rsa2048.pem"));
    }
}

// --format=json, byte for byte: each sign that JSON escapes in a name, a
// byte that is not UTF-8, and the reason of an encrypted private key.
TEST(ToolOutput, JsonLinesAreExact)
{
    const testdata::TempFolder folder;
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const struct {
        std::string sign;
        std::string escaped;
    } escapes[] = {
        {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\r", "\\r"}, {"\t", "\\t"},
        {"\x01", "\\u0001"}, {"\x1f", "\\u001f"}, {"\xff", "\\udcff"},
    };
    std::vector<tooltest::ExpectedRun> runs;
    for (const auto &escape : escapes) {
        const std::string name = folder.write("k" + escape.sign + ".pem", pem);
        runs.push_back({{"--format=json", name}, 0,
                        "{\"name\":\"" + folder.path() + "/k" + escape.escaped + ".pem\",\"key\":1,\"hash\":\"" + hash
                            + "\"}\n",
                        ""});
    }
    const std::string encrypted = testdata::keyPath("rsa2048-encrypted.pem");
    const std::string why = "encrypted private key: give the public key or an unencrypted key";
    runs.push_back({{"--format=json", encrypted}, 1,
                    "{\"name\":\"" + encrypted + "\",\"key\":null,\"reason\":\"encrypted\",\"message\":\"" + why + "\"}\n",
                    message(encrypted + ": " + why)});
    expectRuns(runs);
}

// --format=json: JSON Lines that Python's json module reads, one object a
// key or refusal; a name that is not UTF-8 comes back through os.fsencode
// as its bytes.
TEST(ToolOutput, JsonLinesReadBackInPython)
{
#if !defined(VARNEL_SYSTEM_PYTHON)
    GTEST_SKIP() << "no /usr/bin/python3";
#else
    const testdata::TempFolder folder;
    const std::string chain = folder.write("ch\xE9 \"a\"\\\n.pem",
                                           testdata::readFile(testdata::keyPath("rsa2048.pem"))
                                               + testdata::readFile(testdata::keyPath("rsa1024.pem"))
                                               + testdata::readFile(testdata::keyPath("rsa2021.pem")));
    const std::string missing = folder.file("missing.pem");
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const std::string tooShort = "modulus of 1024 bits is too short for the key hash (keys of 2021 to 2048 bits work)";
    const char *script =
        "import json, os, sys\n"
        "for line in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
        "    o = json.loads(line)\n"
        "    print(os.fsencode(o['name']).hex(), o['key'], o.get('hash', o.get('block', '-')),\n"
        "          o.get('reason', '-'), o.get('message', '-'), sep='|')\n";
    const auto hexOfName = [](const std::string &name) {
        std::string hex = testdata::hexOf(reinterpret_cast<const unsigned char *>(name.data()), name.size());
        for (char &c : hex)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return hex;
    };
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        std::string read;
    };
    const Case cases[] = {
        {{"--format=json", "--all", chain, missing}, 1,
         hexOfName(chain) + "|1|" + hash + "|-|-\n" + hexOfName(chain) + "|2|-|modulus_too_short|" + tooShort + "\n"
             + hexOfName(chain) + "|3|" + testdata::expectedHashOf("rsa2021.pem") + "|-|-\n" + hexOfName(missing)
             + "|None|-|cannot_open|cannot be opened: No such file or directory\n"},
        {{"--format=json", "--block", testdata::keyPath("rsa2048.pem"), testdata::keyPath("ec-p256.pem")}, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        const testprocess::Result r = tool(c.args);
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        const testprocess::Result read = testprocess::run({"/usr/bin/env", "PYTHONUTF8=1", VARNEL_SYSTEM_PYTHON, "-c", script}, r.out);
        ASSERT_EQ(read.exitStatus, 0) << read.err << r.out;
        if (!c.read.empty()) {
            EXPECT_EQ(read.out, c.read);
            continue;
        }
        // The block's digest begins with the key hash; the EC key has none.
        const std::vector<std::string> lines = linesOf(read.out);
        ASSERT_EQ(lines.size(), 2u) << read.out;
        const std::string block = lines[0].substr(lines[0].find("|1|") + 3, 552);
        EXPECT_EQ(hashOfBlock(bytesOfHex(block)), hash);
        EXPECT_EQ(lines[1], hexOfName(testdata::keyPath("ec-p256.pem"))
                                + "|None|-|no_rsa_key|no RSA key in it (its key is of type EC)");
    }
#endif
}

// A key from a certificate is named with the certificate's subject in the
// lines about it: a subject that is not UTF-8, escaped as RFC 2253 escapes
// bytes; a chain whose 1024-bit root comes first.
TEST(ToolOutput, LinesAboutCertificateKeysNameTheSubject)
{
    const testdata::TempFolder folder;
    const std::string notUtf8 =
        folder.write("not-utf8.pem", testdata::readFile(testdata::keyPath("tests/data/reader/cert-subject-not-utf8.pem"))
                                         + testdata::readFile(testdata::keyPath("rsa2048-cert.pem")));
    const std::string hash2048 = testdata::expectedHashOf("rsa2048.pem");
    expectRuns({
        {{notUtf8}, 0, hash2048 + "  " + notUtf8 + "\n",
         message(notUtf8 + ": warning: holds more than one RSA key; the first (certificate CN=\\FF\\FE\\C0\\AF) is"
                           " hashed (--all hashes each)")},
        {{"--all", "--format=json", notUtf8}, 0,
         "{\"name\":\"" + notUtf8 + "\",\"key\":1,\"subject\":\"CN=\\\\FF\\\\FE\\\\C0\\\\AF\",\"hash\":\"" + hash2048
             + "\"}\n{\"name\":\"" + notUtf8 + "\",\"key\":2,\"subject\":\"CN=key hash test\",\"hash\":\"" + hash2048
             + "\"}\n",
         ""},
    });

    if (access("/usr/bin/openssl", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/openssl to make the root certificate";
    const testprocess::Result root = testprocess::run(
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", folder.file("root.key"),
         "-subj", "/CN=old root", "-days", "1", "-out", folder.file("root.pem")});
    ASSERT_EQ(root.exitStatus, 0) << root.err;
    const std::string chain = folder.write("chain.pem", testdata::readFile(folder.file("root.pem"))
                                                            + testdata::readFile(testdata::keyPath("rsa2048-cert.pem")));
    const std::string tooShort = "modulus of 1024 bits is too short for the key hash (keys of 2021 to 2048 bits work)";
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    expectRuns({
        {{chain}, 1, "",
         message(chain + " (certificate CN=old root): " + tooShort)
             + message(chain + ": warning: holds more than one RSA key; the first (certificate CN=old root) has no"
                               " key hash and the others are not tried (--all hashes each)")},
        {{"--all", "--skip-unhashable", chain}, 0, hash + "  " + chain + ":2\n",
         message(chain + " (certificate CN=old root): skipped: " + tooShort)},
        {{"--all", "--format=json", chain}, 1,
         "{\"name\":\"" + chain + "\",\"key\":1,\"subject\":\"CN=old root\",\"reason\":\"modulus_too_short\","
         "\"message\":\"" + tooShort + "\"}\n{\"name\":\"" + chain + "\",\"key\":2,\"subject\":\"CN=key hash test\","
         "\"hash\":\"" + hash + "\"}\n",
         message(chain + " (certificate CN=old root): " + tooShort)},
    });
}
