// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_C_INTERFACE_H
#define VARNEL_C_INTERFACE_H

// What the C interface's functions share: one call's output and its writing,
// the reading of a key file, and the guard that keeps every exception inside.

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

// The output for the key file at `path` (already in the system's form).
core::Status fromFile(const core::NativePath &path, Output output, unsigned char *out);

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

} // namespace capi
} // namespace varnel

#endif
