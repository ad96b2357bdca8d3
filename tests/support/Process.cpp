// SPDX-License-Identifier: Apache-2.0
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace testprocess {
namespace {

// A temporary file that is removed when it goes out of scope.
class TempFile {
public:
    TempFile()
    {
        char name[] = "/tmp/varnel-test-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        close(fd);
        path_ = name;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &path() const { return path_; }

    std::string read() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
};

Result spawn(const std::vector<std::string> &argv, const std::string &input, const Redirections &redirections)
{
    TempFile in, out, err;
    std::ofstream(in.path(), std::ios::binary) << input;
    const std::string &inputPath = redirections.inputPath.empty() ? in.path() : redirections.inputPath;
    const std::string &outputPath = redirections.outputPath.empty() ? out.path() : redirections.outputPath;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | (redirections.appendOutput ? O_APPEND : O_TRUNC), 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
    for (const int fd : redirections.closed)
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);

    int status = 0;
    waitpid(pid, &status, 0);
    Result result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (redirections.outputPath.empty())
        result.out = out.read();
    result.err = err.read();
    return result;
}

} // namespace

Result run(const std::vector<std::string> &argv, const std::string &input)
{
    return spawn(argv, input, Redirections());
}

Result runWithOutputTo(const std::vector<std::string> &argv, const std::string &outputPath,
                       const std::string &input)
{
    Redirections redirections;
    redirections.outputPath = outputPath;
    return spawn(argv, input, redirections);
}

Result runRedirected(const std::vector<std::string> &argv, const Redirections &redirections,
                     const std::string &input)
{
    return spawn(argv, input, redirections);
}

Started::Started(const std::vector<std::string> &argv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    input_ = fds[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Signals that the starter ignores (as a shell's background job does
    // SIGINT) are the program's to handle.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (spawned != 0) {
        close(input_);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    pid_ = pid;
}

Started::~Started()
{
    if (pid_ > 0)
        stopWith(SIGKILL);
    if (input_ >= 0)
        close(input_);
}

int Started::stopWith(int signal)
{
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

Result runForked(const std::function<int()> &body, const std::string &input, bool newSession)
{
    TempFile in, out, err;
    std::ofstream(in.path(), std::ios::binary) << input;

    std::fflush(nullptr); // nothing buffered here is written twice
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int fds[] = {open(in.path().c_str(), O_RDONLY), open(out.path().c_str(), O_WRONLY | O_TRUNC),
                           open(err.path().c_str(), O_WRONLY | O_TRUNC)};
        for (int target = 0; target < 3; ++target) {
            if (fds[target] < 0 || dup2(fds[target], target) < 0)
                _exit(126);
            close(fds[target]);
        }
        if (newSession && setsid() < 0)
            _exit(126);
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }

    int status = 0;
    waitpid(pid, &status, 0);
    Result result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = out.read();
    result.err = err.read();
    return result;
}

TerminalResult runOnTerminal(const std::function<int()> &body, int timeoutSeconds)
{
    std::fflush(nullptr);
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }

    TerminalResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char bytes[256];
        const ssize_t got = read(terminal, bytes, sizeof bytes);
        if (got <= 0)
            break; // the child closed its side of the terminal: it has ended
        result.written.append(bytes, static_cast<std::size_t>(got));
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace testprocess
