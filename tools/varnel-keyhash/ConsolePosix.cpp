// SPDX-License-Identifier: Apache-2.0
// Text output on POSIX systems: bytes as they are.
#include "Console.h"

namespace varnel {

bool isConsole(std::FILE *)
{
    return false;
}

bool writeText(std::FILE *stream, const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

} // namespace varnel
