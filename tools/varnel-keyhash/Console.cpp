// SPDX-License-Identifier: Apache-2.0
#include "Console.h"

#include <QtCore/QString>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace varnel {

void setBinaryMode(std::FILE *stream)
{
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

bool isConsole(std::FILE *stream)
{
#if defined(_WIN32)
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
#else
    (void)stream;
    return false;
#endif
}

bool writeText(std::FILE *stream, const std::string &text)
{
#if defined(_WIN32)
    if (isConsole(stream)) {
        if (std::fflush(stream) != 0)
            return false;
        const QString wide = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        const wchar_t *data = reinterpret_cast<const wchar_t *>(wide.utf16());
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
#endif
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

void reportError(const std::string &message)
{
    // Nothing is left to tell if standard error itself fails.
    writeText(stderr, "varnel-keyhash: " + message + "\n");
    std::fflush(stderr);
}

} // namespace varnel
