// SPDX-License-Identifier: Apache-2.0
// The system's reason for a refused key file on Windows: the thread's last
// error (GetLastError()), as CreateFileW and ReadFile leave it. errno would
// not do: it belongs to this DLL's C run-time, which a host of another
// run-time does not see.
#include "CInterface.h"

#include <cerrno>

#include <windows.h>

namespace varnel {
namespace capi {

SystemReason invalidNameReason()
{
    return {ENOENT, ERROR_INVALID_NAME};
}

void keepSystemReason(const SystemReason &reason)
{
    // A read that failed after the open may have left no code of its own.
    SetLastError(reason.windowsError != 0 ? reason.windowsError : ERROR_READ_FAULT);
}

} // namespace capi
} // namespace varnel
