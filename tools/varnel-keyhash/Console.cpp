// SPDX-License-Identifier: Apache-2.0
#include "Console.h"

namespace varnel {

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
