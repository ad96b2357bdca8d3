// SPDX-License-Identifier: Apache-2.0
// FIFOs and pipes on POSIX systems.
#include "Pipes.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {
namespace {

constexpr int kReadFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC;

bool isPipe(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

int openWaiting(const std::string &path)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), kReadFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

core::OpenedFile openNamedPipe(const core::NativePath &path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return core::refusedOpen(core::OpenRefusal::CannotOpen, errno);
    if (!S_ISFIFO(info.st_mode))
        return core::refusedOpen(core::OpenRefusal::NotRegularFile);
    // Opened without waiting first, so that what the path names now is
    // checked before anything waits.
    const core::Descriptor probe(::open(path.c_str(), kReadFlags | O_NONBLOCK));
    if (!probe.valid())
        return core::refusedOpen(core::OpenRefusal::CannotOpen, errno);
    if (!isPipe(probe.get()))
        return core::refusedOpen(core::OpenRefusal::NotRegularFile);
    // The wait for a writer goes through the inode that the probe holds,
    // which can only reach this FIFO; a pipe has its writer already. Without
    // /proc the path is opened again, and checked once more.
    core::OpenedFile file;
    file.fd = core::Descriptor(openWaiting("/proc/self/fd/" + std::to_string(probe.get())));
    if (!file.fd.valid())
        file.fd = core::Descriptor(openWaiting(path));
    if (!file.fd.valid())
        return core::refusedOpen(core::OpenRefusal::CannotOpen, errno);
    if (!isPipe(file.fd.get()))
        return core::refusedOpen(core::OpenRefusal::NotRegularFile);
    return file;
}

} // namespace varnel
