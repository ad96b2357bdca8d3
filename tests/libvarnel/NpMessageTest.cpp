// SPDX-License-Identifier: Apache-2.0
// The one message reaches the host's standard output, whatever that output
// is, and never ends the host: a pipe whose reader has gone, a stream in one
// of Windows' Unicode modes.

#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include "Process.h"

#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using testdata::kNpMessage;

// A modulus whose Np does not fit: one from the table.
varnel::RsaPtr keyWithTooLargeNp()
{
    const auto &moduli = testdata::expectedModuli();
    const auto m = std::find_if(moduli.begin(), moduli.end(), [](const testdata::ExpectedModulus &e) {
        return e.expected == "refused:np-too-large";
    });
    if (m == moduli.end())
        throw std::runtime_error("expected.txt has no modulus with a too large Np");
    return testdata::rsaWithModulus(m->modulusHex);
}

int hashWithTooLargeNp()
{
    const varnel::RsaPtr key = keyWithTooLargeNp();
    unsigned char buffer[16] = {};
    unsigned char *keyHash = buffer;
    return KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key.get(), keyHash);
}

} // namespace

#ifndef _WIN32
// A host whose standard output is a pipe that nobody reads any more (a
// daemon started as `app | logger` whose logger has gone) keeps running: the
// result is NpTooLarge, the host's signal mask is as it was, and a SIGPIPE
// that was pending before the call is still pending after it.
TEST(NpMessage, PipeWithoutReaderDoesNotEndTheHost)
{
    for (const bool pendingBefore : {false, true}) {
        SCOPED_TRACE(pendingBefore ? "SIGPIPE blocked and pending before" : "SIGPIPE not blocked");
        const testprocess::Result child = testprocess::runForked([pendingBefore] {
            signal(SIGPIPE, SIG_DFL);
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], 1) < 0)
                return 125;
            close(ends[0]);
            close(ends[1]);
            sigset_t sigpipe;
            sigemptyset(&sigpipe);
            sigaddset(&sigpipe, SIGPIPE);
            if (pendingBefore) {
                pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
                pthread_kill(pthread_self(), SIGPIPE);
            }
            const int result = hashWithTooLargeNp();
            sigset_t mask;
            sigset_t pending;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            sigpending(&pending);
            std::fprintf(stderr, "result %d blocked %d pending %d", result, sigismember(&mask, SIGPIPE),
                         sigismember(&pending, SIGPIPE));
            return 0;
        });
        EXPECT_EQ(child.signal, 0) << "the host was ended by signal " << child.signal;
        EXPECT_EQ(child.exitStatus, 0);
        const int was = pendingBefore ? 1 : 0;
        EXPECT_EQ(child.err, "result -2 blocked " + std::to_string(was) + " pending " + std::to_string(was));
    }
}

// A host that made its standard output wide-oriented (fwide) gets the
// message as wide characters: a narrow write to such a stream is lost.
TEST(NpMessage, WideOrientedStandardOutputGetsTheMessage)
{
    const testprocess::Result child = testprocess::runForked([] {
        // A reopened stream has no orientation yet; the test's own output
        // made the inherited one narrow.
        if (!std::freopen(nullptr, "a", stdout) || std::fwide(stdout, 1) <= 0)
            return 125;
        return hashWithTooLargeNp() == KeyHashHelper::NpTooLarge ? 0 : 1;
    });
    EXPECT_EQ(child.exitStatus, 0);
    EXPECT_EQ(child.out, kNpMessage);
}

namespace {
volatile sig_atomic_t sigpipesHandled = 0;
void countSigpipe(int)
{
    sigpipesHandled = sigpipesHandled + 1;
}
} // namespace

// A SIGPIPE that another process sends to the host while the message is
// being written is the host's: it reaches the host's handler once the call
// has returned. Only a SIGPIPE that the write itself raises is taken back.
// The write is held up by a full pipe until the signal has been sent.
TEST(NpMessage, SigpipeFromAnotherProcessStaysForTheHost)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[0]);
        struct sigaction action {};
        action.sa_handler = countSigpipe;
        sigaction(SIGPIPE, &action, nullptr);
        if (dup2(ends[1], 1) < 0)
            _exit(125);
        // Fill the pipe so that the message's write waits for the reader.
        const int flags = fcntl(1, F_GETFL);
        fcntl(1, F_SETFL, flags | O_NONBLOCK);
        const std::string filler(4096, 'x');
        while (write(1, filler.data(), filler.size()) > 0) {
        }
        fcntl(1, F_SETFL, flags);
        const int result = hashWithTooLargeNp();
        _exit(result == KeyHashHelper::NpTooLarge && sigpipesHandled == 1 ? 0 : 10 + sigpipesHandled);
    }
    close(ends[1]);
    // The child is blocked in its write once it stops filling the pipe.
    usleep(300 * 1000);
    kill(child, SIGPIPE);
    usleep(100 * 1000);
    std::string drained;
    char chunk[65536];
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;)
        drained.append(chunk, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "handled SIGPIPEs + 10";
    ASSERT_GE(drained.size(), kNpMessage.size());
    EXPECT_EQ(drained.substr(drained.size() - kNpMessage.size()), kNpMessage);
}
#endif

#ifdef _WIN32
namespace {

// What the message becomes on standard output in `mode`, read back as text:
// UTF-16 decoded, line ends as "\n".
std::string printedInMode(int mode, bool descriptorsUsedUp = false)
{
    char path[] = "varnel-stdout-XXXXXX";
    if (!_mktemp(path))
        throw std::runtime_error("no temporary file name");
    std::fflush(stdout);
    const int saved = _dup(1);
    const int file = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (saved < 0 || file < 0 || _dup2(file, 1) != 0)
        throw std::runtime_error("cannot redirect standard output");
    _close(file);
    _setmode(1, mode);
    // With every descriptor of the run-time library in use, standard output
    // cannot be duplicated.
    std::vector<int> held;
    for (int fd; descriptorsUsedUp && (fd = _dup(1)) >= 0;)
        held.push_back(fd);
    const int result = hashWithTooLargeNp();
    std::fflush(stdout);
    for (const int fd : held)
        _close(fd);
    _setmode(1, _O_TEXT);
    _dup2(saved, 1);
    _close(saved);
    EXPECT_EQ(result, KeyHashHelper::NpTooLarge);

    std::string bytes = testdata::readFile(path);
    std::remove(path);
    std::string text;
    if (mode == _O_U16TEXT || mode == _O_WTEXT) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        if (bytes.size() % 2 != 0)
            text += "<odd byte>";
    } else {
        text = bytes;
    }
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

} // namespace

// A host that has put its standard output in a Unicode mode gets the message
// in that form; a narrow write would be lost or end the host.
TEST(NpMessage, ReachesStandardOutputInEveryTranslationMode)
{
    const struct {
        const char *name;
        int mode;
    } modes[] = {
        {"_O_TEXT", _O_TEXT},       {"_O_BINARY", _O_BINARY}, {"_O_U16TEXT", _O_U16TEXT},
        {"_O_U8TEXT", _O_U8TEXT},   {"_O_WTEXT", _O_WTEXT},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(printedInMode(m.mode), kNpMessage);
    }
    // With the run-time library's descriptors used up the mode cannot be
    // asked of a duplicate; binary and text mode still get the narrow text,
    // not UTF-16. (A Unicode mode then takes no narrow write, and nothing
    // tells it apart without changing the host's stream.)
    for (const auto &m : modes) {
        if (m.mode != _O_TEXT && m.mode != _O_BINARY)
            continue;
        SCOPED_TRACE(std::string(m.name) + ", descriptors used up");
        EXPECT_EQ(printedInMode(m.mode, true), kNpMessage);
    }
}
#endif
