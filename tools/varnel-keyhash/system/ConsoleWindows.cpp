// SPDX-License-Identifier: Apache-2.0
// Text output on Windows: wide characters to a console, UTF-8 elsewhere.
#include "system/Console.h"

#include "system/FileNames.h"

#include <io.h>
#include <windows.h>

namespace varnel {
namespace {

HANDLE handleOf(std::FILE *stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

} // namespace

bool isConsole(std::FILE *stream)
{
    const HANDLE handle = handleOf(stream);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool writeText(std::FILE *stream, const std::string &text)
{
    if (!isConsole(stream))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fflush(stream) != 0)
        return false;
    // The text that the bytes stand for, as a name's bytes do.
    const std::wstring wide = nameFromBytes(text);
    const HANDLE handle = handleOf(stream);
    const wchar_t *data = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, data, left, &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace varnel
