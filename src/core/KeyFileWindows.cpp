// SPDX-License-Identifier: Apache-2.0
// Key files on Windows.
#include "KeyFile.h"

#include "WindowsDeviceNames.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace varnel {
namespace core {
namespace {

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

// The system refused the open: errno as the C run-time has it, and the code
// the system itself gave.
OpenedFile refusedBySystem(int error)
{
    const unsigned long windowsError = GetLastError();
    return refusedOpen(OpenRefusal::CannotOpen, error, windowsError);
}

} // namespace

unsigned long lastWindowsError()
{
    return GetLastError();
}

void Descriptor::reset()
{
    if (fd_ >= 0)
        _close(fd_);
    fd_ = -1;
}

OpenedFile openKeyFile(const NativePath &path, FileMode mode, std::size_t limit)
{
    if (path.empty() || path.find(L'\0') != NativePath::npos)
        return refusedOpen(OpenRefusal::InvalidName, ENOENT, ERROR_INVALID_NAME);
    // Reading a device name (COM1, AUX) can block for good, and opening a
    // pipe connects to its server; the attribute query below reports such
    // names as ordinary files. So the name is judged before anything is
    // asked of the system.
    if (namesWindowsDevice(std::wstring_view(path)))
        return refusedOpen(OpenRefusal::DeviceName);
    // The system's own query rather than msvcrt's _wstat64, which refuses
    // every path with a '?' in it, the long-path prefix \\?\ among them.
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info))
        return refusedBySystem(ENOENT);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refusedOpen(OpenRefusal::Directory);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return refusedOpen(OpenRefusal::NotRegularFile);

    const int translation = mode == FileMode::Text ? _O_TEXT : _O_BINARY;
    Descriptor fd(_wopen(path.c_str(), _O_RDONLY | translation | _O_NOINHERIT));
    if (!fd.valid())
        return refusedBySystem(errno);
    const long long size = regularFileSize(fd.get());
    if (size < 0)
        return refusedOpen(OpenRefusal::NotRegularFile);
    if (static_cast<unsigned long long>(size) > limit)
        return refusedOpen(OpenRefusal::TooLarge);
    OpenedFile file;
    file.size = size;
    file.fd = std::move(fd);
    return file;
}

long readSome(int fd, unsigned char *buffer, std::size_t size, int &error)
{
    const unsigned int chunk = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<unsigned int>(size);
    const int got = _read(fd, buffer, chunk);
    if (got < 0)
        error = errno;
    return got;
}

} // namespace core
} // namespace varnel
