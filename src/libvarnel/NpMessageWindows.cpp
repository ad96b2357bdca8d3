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

// How standard output takes text: narrow in binary mode, wide in text mode
// and in every Unicode mode.
enum class Form { Narrow, Wide, Unknown };

// The C run-time library tells a descriptor's mode only through _setmode,
// which also changes it; asked of a duplicate, it leaves standard output
// alone. A duplicate keeps text or binary mode on every run-time library (some
// drop the Unicode part of a text mode), and that is all the choice needs.
// Standard output itself is never asked: _setmode does not give back a
// Unicode mode exactly, so putting it back could change the host's stream.
Form formOfStandardOutput()
{
    const int fd = _fileno(stdout);
    if (fd < 0)
        return Form::Wide;
    const int copy = _dup(fd);
    if (copy < 0)
        return Form::Unknown; // the run-time library's descriptors are used up
    const int mode = _setmode(copy, _O_BINARY);
    _close(copy);
    return mode == _O_BINARY ? Form::Narrow : Form::Wide;
}

} // namespace

void printNpTooLargeMessage()
{
    // A wide write is right in text mode (the run-time library turns it into
    // the same narrow text) and in every Unicode mode, where a narrow write
    // is refused; only binary mode needs the narrow text, and there a wide
    // write would put UTF-16 into the output. When the mode cannot be told,
    // the narrow text is tried first, and the wide one if it was refused.
    switch (formOfStandardOutput()) {
    case Form::Narrow:
        std::fputs(kNpTooLargeMessage, stdout);
        break;
    case Form::Wide:
        std::fputws(kWideNpTooLargeMessage.text, stdout);
        break;
    case Form::Unknown:
        if (std::fputs(kNpTooLargeMessage, stdout) < 0)
            std::fputws(kWideNpTooLargeMessage.text, stdout);
        break;
    }
    std::fflush(stdout);
}

} // namespace varnel
