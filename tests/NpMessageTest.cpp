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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include "Process.h"

#include <pthread.h>
#include <signal.h>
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
#endif

#ifdef _WIN32
namespace {

// What the message becomes on standard output in `mode`, read back as text:
// UTF-16 decoded, line ends as "\n".
std::string printedInMode(int mode)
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
    const int result = hashWithTooLargeNp();
    std::fflush(stdout);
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
}
#endif
