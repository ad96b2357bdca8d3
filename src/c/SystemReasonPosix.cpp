// SPDX-License-Identifier: Apache-2.0
// The system's reason for a refused key file on POSIX systems: errno, as
// open() and read() leave it.
#include "CInterface.h"

#include <cerrno>

namespace varnel {
namespace capi {

SystemReason invalidNameReason()
{
    return {ENOENT, 0};
}

void keepSystemReason(const SystemReason &reason)
{
    errno = reason.error;
}

} // namespace capi
} // namespace varnel
