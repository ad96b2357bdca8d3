// SPDX-License-Identifier: Apache-2.0
// The replacing file on POSIX systems: made by its name's bytes (see
// FileNames.h), as they were given.
#include "system/ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

namespace {

constexpr char kNotARegularFile[] =
    "not a regular file, which is all -o replaces (redirect standard output to a pipe or device)";

// The temporary file that a signal must remove: its name is copied here
// with the signals held, and `armed` says it is to be removed.
char pendingName[PATH_MAX + 16];
volatile std::sig_atomic_t armed = 0;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onEndingSignal(int signal)
{
    removeTemporaryFile();
    // The handler was reset on entry (SA_RESETHAND): the signal ends the
    // tool as it would have, once the handler returns.
    ::raise(signal);
}

void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int signal : kEndingSignals) {
        struct sigaction previous;
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue; // an ignored signal (nohup) stays ignored
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

// Holds the ending signals while the temporary file is made or renamed,
// so that a signal finds it either not yet made or named in pendingName.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kEndingSignals)
            sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t previous_;
};

} // namespace

void removeTemporaryFile()
{
    if (armed) {
        ::unlink(pendingName);
        armed = 0;
    }
}

struct ReplacingFile::State {
    std::string target;
    std::string temporary; // empty when there is none
    int fd = -1;

    void drop()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!temporary.empty()) {
            const SignalsHeld held;
            ::unlink(temporary.c_str());
            armed = 0;
        }
        temporary.clear();
    }
};

ReplacingFile::ReplacingFile(const FileName &target) : state_(std::make_unique<State>())
{
    state_->target = target;
}

ReplacingFile::~ReplacingFile()
{
    state_->drop();
}

bool ReplacingFile::open(std::string &why)
{
    State &s = *state_;
    // A symbolic link stays: the file it names is replaced.
    struct stat status;
    const bool exists = ::stat(s.target.c_str(), &status) == 0;
    if (exists) {
        if (S_ISDIR(status.st_mode)) {
            why = std::strerror(EISDIR);
            return false;
        }
        // The rename would put a regular file in the place of a FIFO or a
        // device (/dev/full, a terminal); output for those goes to
        // standard output instead.
        if (!S_ISREG(status.st_mode)) {
            why = kNotARegularFile;
            return false;
        }
        // A file that may not be written is not replaced either.
        if (::access(s.target.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        char resolved[PATH_MAX];
        if (::realpath(s.target.c_str(), resolved))
            s.target = resolved;
    }
    std::vector<char> name(s.target.begin(), s.target.end());
    for (const char c : std::string(".XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    if (name.size() > sizeof pendingName) {
        why = std::strerror(ENAMETOOLONG);
        return false;
    }
    installHandlers();
    {
        const SignalsHeld held;
        s.fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (s.fd < 0) {
            why = std::strerror(errno);
            return false;
        }
        s.temporary = name.data();
        std::memcpy(pendingName, name.data(), name.size());
        armed = 1;
    }
    // The owner, group and mode of the file it replaces, or the mode of a
    // new file. Owner and group are kept where the system allows (root may
    // give the file to anyone, others their own groups); a set-user-ID or
    // set-group-ID bit stays only when its owner or group did.
    mode_t mode = 0;
    if (exists) {
        mode = status.st_mode & 07777;
        if (::fchown(s.fd, status.st_uid, status.st_gid) != 0)
            (void)::fchown(s.fd, static_cast<uid_t>(-1), status.st_gid);
        struct stat made;
        if (::fstat(s.fd, &made) != 0) {
            why = std::strerror(errno);
            s.drop();
            return false;
        }
        if (made.st_uid != status.st_uid)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (made.st_gid != status.st_gid)
            mode &= ~static_cast<mode_t>(S_ISGID);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(s.fd, mode) != 0) {
        why = std::strerror(errno);
        s.drop();
        return false;
    }
    return true;
}

bool ReplacingFile::write(const unsigned char *data, std::size_t size, std::string &why)
{
    while (size > 0) {
        const ssize_t written = ::write(state_->fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            why = std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacingFile::commit(std::string &why)
{
    State &s = *state_;
    const bool synced = ::fsync(s.fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(s.fd) == 0;
    const int closeError = errno;
    s.fd = -1;
    if (!synced || !closed) {
        why = std::strerror(!synced ? syncError : closeError);
        s.drop();
        return false;
    }
    const SignalsHeld held;
    if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
        why = std::strerror(errno);
        s.drop();
        return false;
    }
    armed = 0;
    s.temporary.clear();
    return true;
}

void ReplacingFile::cancel()
{
    state_->drop();
}

} // namespace varnel
