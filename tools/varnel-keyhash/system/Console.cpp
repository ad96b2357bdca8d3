// SPDX-License-Identifier: Apache-2.0
#include "system/Console.h"

namespace varnel {

#if !defined(_WIN32)
// Elsewhere than on Windows a console takes the bytes as they are
// (ConsoleWindows.cpp holds Windows' wide characters).
bool isConsole(std::FILE *)
{
    return false;
}

bool writeText(std::FILE *stream, const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}
#endif

void reportError(const std::string &message)
{
    // Nothing is left to tell if standard error itself fails.
    writeText(stderr, "varnel-keyhash: " + message + "\n");
    std::fflush(stderr);
}

void reportOutOfMemory()
{
    std::fputs("varnel-keyhash: out of memory\n", stderr);
    std::fflush(stderr);
}

} // namespace varnel
