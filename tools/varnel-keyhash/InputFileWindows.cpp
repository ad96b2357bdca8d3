// SPDX-License-Identifier: Apache-2.0
#include "InputFile.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <io.h>

namespace varnel {

int InputFile::standardInput()
{
    ::_setmode(0, _O_BINARY);
    return 0;
}

long InputFile::read(unsigned char *buffer, std::size_t size, ReadFailure &failure)
{
    const unsigned int chunk = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<unsigned int>(size);
    const int got = ::_read(fd_, buffer, chunk);
    if (got < 0) {
        failure.refusal = core::OpenRefusal::CannotOpen;
        failure.error = errno;
        failure.opened = true;
        return -1;
    }
    return got;
}

} // namespace varnel
