// SPDX-License-Identifier: Apache-2.0
#include "KeyFile.h"

#if defined(_WIN32)
#include "WindowsDeviceNames.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <QtCore/QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <utility>

namespace varnel {

namespace {

// An open file descriptor, closed unless it is released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(Descriptor &&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
#if defined(_WIN32)
            _close(fd_);
#else
            ::close(fd_);
#endif
        }
    }

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The C library would stop at a zero character, and a path that is not
// valid UTF-16 cannot be converted without changing it (an unpaired surrogate
// becomes '?' in UTF-8): either way another file would be opened.
bool namesNoFile(const QString &path)
{
    return path.contains(QChar(u'\0')) || !path.isValidUtf16();
}

#if defined(_WIN32)

// Checks the path, then opens it read-only in text mode, not inheritable.
// The file name is the path's own UTF-16 text: a narrow name would be read in
// the ANSI code page, which cannot name every file.
Descriptor openRegularFile(const QString &path)
{
    // Reading a device name (COM1, AUX) can block for good, and the
    // attribute query below reports such names as ordinary files.
    if (namesWindowsDevice(path))
        return Descriptor(-1);
    const wchar_t *name = reinterpret_cast<const wchar_t *>(path.utf16());
    // The system's own query rather than msvcrt's _wstat64, which refuses
    // every path with a '?' in it, the long-path prefix \\?\ among them.
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(name, GetFileExInfoStandard, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return Descriptor(-1);
    return Descriptor(_wopen(name, _O_RDONLY | _O_TEXT | _O_NOINHERIT));
}

// The size of the file behind `fd` when it is a regular file on a disk;
// -1 for a pipe, a character device or anything else.
long long regularFileSize(int fd)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
        return -1;
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return -1;
    return info.st_size;
}

FilePtr streamOf(Descriptor fd)
{
    FilePtr stream(_fdopen(fd.get(), "r"));
    if (stream)
        (void)fd.release();
    return stream;
}

#else

// Checks the path, then opens it read-only and close-on-exec. O_NONBLOCK
// keeps the open from waiting for a FIFO's writer or a device, should one be
// swapped in after the check; O_NOCTTY keeps a terminal from becoming the
// host's controlling terminal.
Descriptor openRegularFile(const QString &path)
{
    const QByteArray name = path.toUtf8();
    struct stat info;
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return Descriptor(-1);
    return Descriptor(::open(name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

long long regularFileSize(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

// O_NONBLOCK stays set: it changes nothing for the reads of a file on a
// disk, and keeps a regular file whose reads would wait (/proc/kmsg) from
// blocking the host.
FilePtr streamOf(Descriptor fd)
{
    FilePtr stream(::fdopen(fd.get(), "r"));
    if (stream)
        (void)fd.release();
    return stream;
}

#endif

} // namespace

KeyFile openKeyFile(const QString &path)
{
    KeyFile result;
    if (namesNoFile(path))
        return result;
    Descriptor fd = openRegularFile(path);
    if (!fd.valid())
        return result;
    const long long size = regularFileSize(fd.get());
    if (size < 0)
        return result;
    if (size > kMaxKeyFileSize) {
        result.tooLarge = true;
        return result;
    }
    result.stream = streamOf(std::move(fd));
    return result;
}

} // namespace varnel
