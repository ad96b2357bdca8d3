// SPDX-License-Identifier: Apache-2.0
// The message on Windows.
#include "NpMessage.h"

#include "WideText.h"

#include <cstdio>
#include <cwchar>

#include <fcntl.h>
#include <io.h>

namespace varnel {
namespace {

// Whether standard output is in binary mode. The C run-time library tells a
// descriptor's mode only through _setmode, which also changes it; asked of a
// duplicate, it leaves standard output alone. A duplicate keeps text or
// binary mode on every run-time library (some drop the Unicode part of a text
// mode), and that is all the choice of the write needs. When no duplicate can
// be made (the run-time library's descriptors are used up), standard output
// itself is asked and put back at once: a narrow write in a Unicode mode would
// be taken for an invalid parameter that ends the host, and a wide one in
// binary mode would put UTF-16 into the output.
bool standardOutputIsBinary()
{
    const int fd = _fileno(stdout);
    if (fd < 0)
        return false;
    const int copy = _dup(fd);
    if (copy < 0) {
        const int mode = _setmode(fd, _O_BINARY);
        if (mode != -1 && mode != _O_BINARY)
            _setmode(fd, mode);
        return mode == _O_BINARY;
    }
    const int mode = _setmode(copy, _O_BINARY);
    _close(copy);
    return mode == _O_BINARY;
}

} // namespace

void printNpTooLargeMessage()
{
    // A wide write is right in text mode (the run-time library turns it into
    // the same narrow text) and in every Unicode mode, where a narrow write
    // is lost or taken for an invalid parameter that ends the process. Only
    // binary mode needs the narrow text.
    if (standardOutputIsBinary())
        std::fputs(kNpTooLargeMessage, stdout);
    else
        std::fputws(kWideNpTooLargeMessage.text, stdout);
    std::fflush(stdout);
}

} // namespace varnel
