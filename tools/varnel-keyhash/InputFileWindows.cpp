// SPDX-License-Identifier: Apache-2.0
#include "InputFile.h"

#include "FileNamesWindows.h"
#include "WindowsDeviceNames.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace varnel {
namespace {

InputError systemError(InputError::Kind kind)
{
    return InputError{kind, std::strerror(errno)};
}

} // namespace

InputFile::~InputFile()
{
    if (owned_ && fd_ >= 0)
        ::_close(fd_);
}

InputError InputFile::open(const QString &name, std::size_t limit)
{
    if (name == QLatin1String("-")) {
        ::_setmode(0, _O_BINARY);
        fd_ = 0;
        return InputError();
    }
    // A device (a serial port, a pipe) is not opened to be refused.
    if (namesWindowsDevice(name))
        return InputError{InputError::NotRegularFile, {}};
    const std::wstring native = nativeName(name);
    const wchar_t *path = native.c_str();
    fd_ = ::_wopen(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0) {
        const std::string why = std::strerror(errno);
        // Windows opens no directory; say what it is, as on other systems.
        struct _stat64 status;
        if (::_wstat64(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR)
            return InputError{InputError::Directory, {}};
        return InputError{InputError::CannotOpen, why};
    }
    owned_ = true;
    struct _stat64 status;
    if (::_fstat64(fd_, &status) != 0)
        return systemError(InputError::CannotRead);
    if ((status.st_mode & S_IFMT) == S_IFDIR)
        return InputError{InputError::Directory, {}};
    if ((status.st_mode & S_IFMT) != S_IFREG)
        return InputError{InputError::NotRegularFile, {}};
    if (static_cast<unsigned long long>(status.st_size) > limit)
        return InputError{InputError::TooLarge, {}};
    return {};
}

long InputFile::read(unsigned char *buffer, std::size_t size, InputError &error)
{
    const unsigned int chunk = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<unsigned int>(size);
    const int got = ::_read(fd_, buffer, chunk);
    if (got < 0) {
        error = systemError(InputError::CannotRead);
        return -1;
    }
    return got;
}

} // namespace varnel
