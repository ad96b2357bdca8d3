// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash on several threads (-j): what it writes, tells and exits
// with is what one thread gives, and it reads no more than a few files ahead
// of the one it writes.

#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using tooltest::tool;

namespace {

// Inputs of every kind of outcome, each more than once, so that the threads
// finish them out of order: keys, a file that cannot be opened, keys
// without a key hash, a file of several keys, a form that is not read, a
// block that the library's key sources do not read.
std::vector<std::string> mixedInputs(const testdata::TempFolder &folder)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string chain = folder.write("chain.pem", testdata::readFile(testdata::keyPath("rsa1024.pem")) + pem
                                                            + testdata::readFile(testdata::keyPath("rsa2021.pem")));
    const std::string commented = folder.write("commented.pem", "-----BEGIN PUBLIC KEY-----\nComment: x\n\n"
                                                                    + pem.substr(pem.find('\n') + 1));
    const std::vector<std::string> kinds = {
        testdata::keyPath("rsa2048.pem"), testdata::keyPath("rsa2021.pem"), folder.file("missing.pem"),
        testdata::keyPath("rsa1024.pem"), chain, testdata::keyPath("tests/data/reader/rsa2048.p12"), commented,
        testdata::keyPath("rsa2048-cert.der"), testdata::keyPath("rsa4096.pem"), testdata::keyPath("ec-p256.pem")};
    std::vector<std::string> inputs;
    for (int round = 0; round < 5; ++round)
        for (std::size_t i = 0; i < kinds.size(); ++i)
            inputs.push_back(kinds[(i * 3 + static_cast<std::size_t>(round)) % kinds.size()]);
    return inputs;
}

// `args` with -j N in front (none for an empty N).
std::vector<std::string> onThreads(const std::string &jobs, std::vector<std::string> args)
{
    if (!jobs.empty())
        args.insert(args.begin(), {"-j", jobs});
    return args;
}

// The text of the file at `path`, or a mark that there is none.
std::string contentOf(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? testdata::readFile(path) : std::string("(no file)");
}

} // namespace

TEST(ToolJobs, EveryRunIsTheSameOnAnyNumberOfThreads)
{
    const testdata::TempFolder folder;
    const std::vector<std::string> inputs = mixedInputs(folder);
    std::vector<std::string> keysThenSums = inputs;
    keysThenSums.insert(keysThenSums.begin(), "--all");
    const std::string sums = tool(keysThenSums).out;
    ASSERT_FALSE(sums.empty());
    // Lines for keys that match, that do not, of files that are gone or read
    // twice, key numbers beyond a file's keys, improperly formatted lines.
    std::string list;
    for (std::size_t at = 0, n = 0; at < sums.size(); ++n) {
        const std::size_t end = sums.find('\n', at);
        std::string line = sums.substr(at, end - at);
        at = end + 1;
        if (n % 7 == 3)
            line[1] = line[1] == '0' ? '1' : '0';
        list += line + "\n";
        if (n % 5 == 0)
            list += "not a check line\n";
        if (n % 11 == 0)
            list += line.substr(0, 34) + folder.file("gone.pem") + "\n";
        if (n % 13 == 0)
            list += line.substr(0, 34) + testdata::keyPath("rsa2048.pem") + ":9\n";
    }
    const std::string checkFile = folder.write("sums", list);
    const std::string output = folder.file("report");
    const auto withInputs = [&inputs](std::vector<std::string> options) {
        options.insert(options.end(), inputs.begin(), inputs.end());
        return options;
    };
    const std::vector<std::vector<std::string>> runs = {
        withInputs({"--format=sum"}),
        withInputs({"--format=json", "--block"}),
        withInputs({"--all", "--skip-unhashable"}),
        {"-c", "-w", checkFile},
        {"-c", "--ignore-missing", "--quiet", checkFile, checkFile},
        {"-c", "-o", output, checkFile},
    };
    for (const std::vector<std::string> &args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        ::unlink(output.c_str());
        const testprocess::Result one = tool(onThreads("1", args));
        const std::string oneReport = contentOf(output);
        ASSERT_NE(one.err, "");
        for (const char *jobs : {"2", "7", "64", ""}) {
            SCOPED_TRACE(std::string("-j ") + jobs);
            ::unlink(output.c_str());
            const testprocess::Result many = tool(onThreads(jobs, args));
            EXPECT_EQ(many.exitStatus, one.exitStatus);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
            EXPECT_EQ(contentOf(output), oneReport);
        }
    }
}

#if defined(__linux__)
namespace {

// Whether a process holds the FIFO at `path` open for reading: only then
// does an open for writing that does not wait succeed. The descriptor of
// that open, or -1.
int writerOf(const std::string &path)
{
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

// Every thread of process `pid` sleeps (waits for a writer, a lock or its
// work): none is on its way to open another file.
bool allThreadsSleep(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = ::opendir(tasks.c_str());
    if (!dir)
        return false;
    bool sleeping = true;
    for (dirent *entry; (entry = ::readdir(dir)) != nullptr;) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/stat");
        std::string fields;
        std::getline(stat, fields);
        const std::size_t after = fields.rfind(')');
        sleeping = sleeping && after != std::string::npos && fields.compare(after, 4, ") S ") == 0;
    }
    ::closedir(dir);
    return sleeping;
}

} // namespace

// A file that is slow to come (a FIFO whose writer has not written) holds
// the output up; meanwhile the other thread reads the files after it, but
// no more than the few that the two threads may keep ahead, however many
// are named.
TEST(ToolJobs, FilesAreReadAheadAFewForEachThread)
{
    const testdata::TempFolder folder;
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    constexpr int kFiles = 30;
    std::vector<std::string> fifos;
    std::vector<std::string> args = {VARNEL_TOOL_FILE, "-j", "2", "--format=hex"};
    for (int i = 0; i < kFiles; ++i) {
        fifos.push_back(folder.file("key" + std::to_string(i)));
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
        args.push_back(fifos.back());
    }
    const std::string out = folder.file("out");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    // Feeds every FIFO that a reader has opened, but the first, until the
    // tool sleeps with no more of them open: that is as far as it reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int first = -1;
    std::vector<bool> fed(kFiles, false);
    // Writes the key to each FIFO but the first that a reader has opened;
    // whether there was one.
    const auto feedOpened = [&] {
        bool any = false;
        for (int i = 1; i < kFiles; ++i) {
            const int fd = fed[i] ? -1 : writerOf(fifos[i]);
            if (fd < 0)
                continue;
            const bool written = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
            ::close(fd);
            EXPECT_TRUE(written);
            fed[i] = any = true;
        }
        return any;
    };
    int quiet = 0;
    while (quiet < 3) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tool neither read on nor stopped";
        int ended = 0;
        if (::waitpid(pid, &ended, WNOHANG) != 0) {
            reaper.pid = 0;
            FAIL() << "the tool ended before its first file came";
        }
        if (first < 0)
            first = writerOf(fifos[0]);
        const bool opened = feedOpened();
        quiet = !opened && first >= 0 && allThreadsSleep(pid) ? quiet + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int readAhead = 0;
    for (int i = 1; i < kFiles; ++i)
        readAhead += fed[i] ? 1 : 0;
    EXPECT_GE(readAhead, 1);
    EXPECT_LE(readAhead, 4);

    // The first file comes, and the rest follow it.
    ASSERT_EQ(::write(first, pem.data(), pem.size()), static_cast<ssize_t>(pem.size()));
    ::close(first);
    fed[0] = true;
    int status = 0;
    for (pid_t done = 0; done == 0;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tool did not finish";
        feedOpened();
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaper.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string expected;
    for (int i = 0; i < kFiles; ++i)
        expected += testdata::expectedHashOf("rsa2048.pem") + "\n";
    EXPECT_EQ(testdata::readFile(out), expected);
}
#endif
