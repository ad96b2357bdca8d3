// SPDX-License-Identifier: Apache-2.0
#include "NpMessage.h"

#include "KeyHashLayout.h"

#include <cstddef>
#include <cstdio>

#ifdef _WIN32
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#endif

namespace varnel {

#ifdef _WIN32
namespace {

// The message (ASCII) in the form of a stream in a Unicode mode.
struct WideText {
    wchar_t text[sizeof layout::kNpTooLargeMessage];
};
constexpr WideText widened(const char (&narrow)[sizeof layout::kNpTooLargeMessage])
{
    WideText wide{};
    for (std::size_t i = 0; i < sizeof narrow; ++i)
        wide.text[i] = static_cast<wchar_t>(static_cast<unsigned char>(narrow[i]));
    return wide;
}
constexpr WideText kWideMessage = widened(layout::kNpTooLargeMessage);

// Whether standard output is in binary mode. The C run-time library tells a
// descriptor's mode only through _setmode, which also changes it; asked of a
// duplicate, it leaves standard output alone. A duplicate keeps text or
// binary mode on every run-time library (some drop the Unicode part of a text
// mode), and that is all the choice of the write needs.
bool standardOutputIsBinary()
{
    const int fd = _fileno(stdout);
    if (fd < 0)
        return false;
    const int copy = _dup(fd);
    if (copy < 0)
        return false;
    const int mode = _setmode(copy, _O_BINARY);
    _close(copy);
    return mode == _O_BINARY;
}

} // namespace

void printNpTooLargeMessage()
{
    // A wide write is right in text mode (the run-time library turns it into
    // the same narrow text) and in every Unicode mode, where a narrow write
    // is lost or taken for an invalid parameter that ends the process. Only
    // binary mode needs the narrow text.
    if (standardOutputIsBinary())
        std::fputs(layout::kNpTooLargeMessage, stdout);
    else
        std::fputws(kWideMessage.text, stdout);
    std::fflush(stdout);
}

#else
namespace {

// Blocks SIGPIPE for the calling thread while it lives, and takes back a
// SIGPIPE that a write raised meanwhile, but not one that was pending before.
class SigpipeHeldBack {
public:
    SigpipeHeldBack()
    {
        sigemptyset(&sigpipe_);
        sigaddset(&sigpipe_, SIGPIPE);
        blocked_ = pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_) == 0;
        wasPending_ = isPending();
    }

    ~SigpipeHeldBack()
    {
        if (!blocked_)
            return;
        const int savedErrno = errno;
        if (!wasPending_ && isPending()) {
            const timespec noWait{};
            while (sigtimedwait(&sigpipe_, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        errno = savedErrno;
    }

    SigpipeHeldBack(const SigpipeHeldBack &) = delete;
    SigpipeHeldBack &operator=(const SigpipeHeldBack &) = delete;

private:
    static bool isPending()
    {
        sigset_t pending;
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t sigpipe_;
    sigset_t previous_;
    bool blocked_ = false;
    bool wasPending_ = false;
};

} // namespace

void printNpTooLargeMessage()
{
    // Standard output may be a pipe whose reader has gone; SIGPIPE's default
    // action would end the host.
    const SigpipeHeldBack heldBack;
    std::fputs(layout::kNpTooLargeMessage, stdout);
    std::fflush(stdout);
}

#endif

} // namespace varnel
