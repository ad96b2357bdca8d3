// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_C_INTERFACE_H
#define VARNEL_C_INTERFACE_H

// What the C interface's functions share: one call's output and its writing,
// the reading of a key file with the system's reason for a refusal, and the
// guard that keeps every exception inside.

#include <varnel.h>

#include "NativePath.h"
#include "PublicKeyBlock.h"
#include "Status.h"

namespace varnel {
namespace capi {

// What one call writes: the key hash, or the block it is taken over.
enum class Output { KeyHash, Block };

// Writes the output of a block that `status` says was made: the block
// itself, or the key hash over it.
core::Status writeOf(core::Status status, const core::Block &block, Output output, unsigned char *out);

// Why the system did not let a key file be opened or read, in its own terms.
struct SystemReason {
    int error = 0;                   // errno
    unsigned long windowsError = 0;  // GetLastError() on Windows
};

// The reason of a file name that names no file (not valid UTF-8 or UTF-16).
SystemReason invalidNameReason();

// Leaves `reason` where the system's own calls leave theirs for the host to
// read: errno on POSIX systems, the thread's last error on Windows
// (SystemReasonPosix.cpp, SystemReasonWindows.cpp).
void keepSystemReason(const SystemReason &reason);

// The output for the key file at `path` (already in the system's form);
// `reason` says why for CannotOpen.
core::Status fromFile(const core::NativePath &path, Output output, unsigned char *out, SystemReason &reason);

// Runs `call`; a failed allocation (or any other exception) is a status,
// never something that passes out into a C host.
template <typename Call>
varnel_status guarded(Call call) noexcept
{
    try {
        return static_cast<varnel_status>(call());
    } catch (...) {
        return VARNEL_ERR_OPENSSL;
    }
}

// guarded() for a file call, `call(reason)`: the reason of a
// VARNEL_ERR_CANNOT_OPEN is kept last of all, once everything the call made
// is released, so that nothing the release does changes it.
template <typename Call>
varnel_status guardedFileCall(Call call) noexcept
{
    SystemReason reason;
    const varnel_status status = guarded([&] { return call(reason); });
    if (status == VARNEL_ERR_CANNOT_OPEN)
        keepSystemReason(reason);
    return status;
}

} // namespace capi
} // namespace varnel

#endif
