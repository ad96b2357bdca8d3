// SPDX-License-Identifier: Apache-2.0
// Key files on POSIX systems.
#include "KeyFile.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {
namespace core {
namespace {

OpenRefusal refusalForType(mode_t mode)
{
    if (S_ISDIR(mode))
        return OpenRefusal::Directory;
    return S_ISREG(mode) ? OpenRefusal::None : OpenRefusal::NotRegularFile;
}

int openFlags(bool nonBlocking)
{
    // O_NOCTTY keeps a terminal from becoming the host's controlling terminal.
    return O_RDONLY | O_NOCTTY | O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0);
}

// A regular file under a lease (file servers set them) refuses a
// non-blocking open until the lease holder has given it up. The file is
// opened again by the inode that an O_PATH descriptor holds, which never
// waits and breaks no lease, and then through /proc/self/fd: that open may
// wait for the lease (the kernel bounds the wait), but it can only reach
// this regular file, never a FIFO swapped in at the path meanwhile.
Descriptor openPastLease(const std::string &path)
{
#if defined(O_PATH)
    const Descriptor handle(::open(path.c_str(), O_PATH | O_CLOEXEC));
    struct stat info;
    if (!handle.valid() || ::fstat(handle.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Descriptor();
    const std::string byInode = "/proc/self/fd/" + std::to_string(handle.get());
    int fd = -1;
    do {
        fd = ::open(byInode.c_str(), openFlags(false));
    } while (fd < 0 && errno == EINTR);
    return Descriptor(fd);
#else
    (void)path;
    errno = EWOULDBLOCK;
    return Descriptor();
#endif
}

} // namespace

unsigned long lastWindowsError()
{
    return 0;
}

void Descriptor::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

OpenedFile openKeyFile(const NativePath &path, FileMode, std::size_t limit)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return refusedOpen(OpenRefusal::InvalidName, ENOENT);
    // The type is judged before anything is opened: opening a FIFO for
    // reading lets a writer that waits in its own open through, and that
    // writer dies of SIGPIPE once the descriptor is closed unread; opening a
    // device runs its driver (a tape rewinds, a watchdog starts).
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return refusedOpen(OpenRefusal::CannotOpen, errno);
    if (const OpenRefusal refusal = refusalForType(info.st_mode); refusal != OpenRefusal::None)
        return refusedOpen(refusal);

    // O_NONBLOCK keeps the open from waiting for a FIFO's writer or a device,
    // should one be swapped in after the check; what was opened is judged
    // again by its type.
    Descriptor fd(::open(path.c_str(), openFlags(true)));
    if (!fd.valid() && (errno == EWOULDBLOCK || errno == EAGAIN))
        fd = openPastLease(path);
    if (!fd.valid())
        return refusedOpen(OpenRefusal::CannotOpen, errno);
    if (::fstat(fd.get(), &info) != 0)
        return refusedOpen(OpenRefusal::CannotOpen, errno);
    if (const OpenRefusal refusal = refusalForType(info.st_mode); refusal != OpenRefusal::None)
        return refusedOpen(refusal);
    if (static_cast<unsigned long long>(info.st_size) > limit)
        return refusedOpen(OpenRefusal::TooLarge);

    // O_NONBLOCK stays set: it changes nothing for the reads of a file on a
    // disk, and keeps a regular file whose reads would wait (/proc/kmsg) from
    // blocking the host.
    OpenedFile file;
    file.size = static_cast<long long>(info.st_size);
    file.fd = std::move(fd);
    return file;
}

long readSome(int fd, unsigned char *buffer, std::size_t size, int &error)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

} // namespace core
} // namespace varnel
