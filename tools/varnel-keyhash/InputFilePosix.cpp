// SPDX-License-Identifier: Apache-2.0
#include "InputFile.h"

#include "FileNames.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        ::close(fd_);
}

InputError InputFile::open(const QString &name, std::size_t limit)
{
    if (name == QLatin1String("-")) {
        fd_ = 0;
        return InputError();
    }
    fd_ = ::open(nameBytes(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        return systemError(InputError::CannotOpen);
    owned_ = true;
    struct stat status;
    if (::fstat(fd_, &status) != 0)
        return systemError(InputError::CannotRead);
    if (S_ISDIR(status.st_mode))
        return InputError{InputError::Directory, {}};
    if (!S_ISREG(status.st_mode))
        return InputError{InputError::NotRegularFile, {}};
    if (static_cast<unsigned long long>(status.st_size) > limit)
        return InputError{InputError::TooLarge, {}};
    return {};
}

long InputFile::read(unsigned char *buffer, std::size_t size, InputError &error)
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno != EINTR) {
            error = systemError(InputError::CannotRead);
            return -1;
        }
    }
}

} // namespace varnel
