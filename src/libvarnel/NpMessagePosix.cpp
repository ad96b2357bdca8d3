// SPDX-License-Identifier: Apache-2.0
// The message on POSIX systems.
#include "NpMessage.h"

#include "WideText.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include <pthread.h>

namespace varnel {
namespace {

bool sigpipePending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Blocks SIGPIPE for the calling thread while it lives. A write to a pipe
// without a reader raises SIGPIPE for the writing thread and fails with EPIPE;
// only then, and only when no SIGPIPE was pending before, is one SIGPIPE taken
// back: the thread's own, which the system hands out before one that is
// pending for the whole process. A SIGPIPE that another process sends
// meanwhile is directed at the process and stays pending for the host.
class SigpipeHeldBack {
public:
    SigpipeHeldBack()
    {
        sigemptyset(&sigpipe_);
        sigaddset(&sigpipe_, SIGPIPE);
        blocked_ = pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_) == 0;
        wasPending_ = sigpipePending();
    }

    ~SigpipeHeldBack()
    {
        if (!blocked_)
            return;
        const int savedErrno = errno;
        if (brokenPipe_ && !wasPending_ && sigpipePending()) {
            const timespec noWait{};
            while (sigtimedwait(&sigpipe_, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        errno = savedErrno;
    }

    // Notes a write that failed with EPIPE: it raised a SIGPIPE of its own.
    void noteWrite(bool failed)
    {
        if (failed && errno == EPIPE)
            brokenPipe_ = true;
    }

    SigpipeHeldBack(const SigpipeHeldBack &) = delete;
    SigpipeHeldBack &operator=(const SigpipeHeldBack &) = delete;

private:
    sigset_t sigpipe_;
    sigset_t previous_;
    bool blocked_ = false;
    bool wasPending_ = false;
    bool brokenPipe_ = false;
};

} // namespace

void printNpTooLargeMessage()
{
    // Standard output may be a pipe whose reader has gone; SIGPIPE's default
    // action would end the host.
    SigpipeHeldBack heldBack;
    // A stream that the host made wide-oriented takes no narrow write.
    const bool wide = std::fwide(stdout, 0) > 0;
    errno = 0;
    heldBack.noteWrite(wide ? std::fputws(kWideNpTooLargeMessage.text, stdout) < 0
                            : std::fputs(kNpTooLargeMessage, stdout) < 0);
    heldBack.noteWrite(std::fflush(stdout) != 0);
}

} // namespace varnel
