// SPDX-License-Identifier: Apache-2.0
#include "InputFile.h"

#include <cerrno>

#include <unistd.h>

namespace varnel {

int InputFile::standardInput()
{
    return 0;
}

long InputFile::read(unsigned char *buffer, std::size_t size, ReadFailure &failure)
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno != EINTR) {
            failure.refusal = core::OpenRefusal::CannotOpen;
            failure.error = errno;
            failure.opened = true;
            return -1;
        }
    }
}

} // namespace varnel
