// SPDX-License-Identifier: Apache-2.0
// FIFOs and pipes on POSIX systems.
#include "system/NamedPipes.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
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

// Waits until a writer has come to the FIFO: it has written, or it has come
// and gone. A writer that the non-blocking open let through may have written
// and closed already; its bytes wait in the FIFO, which the descriptor keeps
// open. Then the descriptor blocks again, so that reads wait for the writer's
// bytes and end when every writer has closed, as cat reads a FIFO.
bool waitForWriter(int fd)
{
    struct pollfd wanted {fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&wanted, 1, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

core::OpenedFile openNamedPipe(const core::NativePath &path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return core::refusedOpen(core::OpenRefusal::CannotOpen, errno);
    if (!S_ISFIFO(info.st_mode))
        return core::refusedOpen(core::OpenRefusal::NotRegularFile);
    // Opened without waiting, so that what the path names now is checked
    // before anything waits; the wait is then for this FIFO's writer alone.
    core::OpenedFile file;
    file.fd = core::Descriptor(::open(path.c_str(), kReadFlags | O_NONBLOCK));
    if (!file.fd.valid())
        return core::refusedOpen(core::OpenRefusal::CannotOpen, errno);
    if (!isPipe(file.fd.get()))
        return core::refusedOpen(core::OpenRefusal::NotRegularFile);
    if (!waitForWriter(file.fd.get()))
        return core::refusedOpen(core::OpenRefusal::CannotOpen, errno);
    return file;
}

} // namespace varnel
