// SPDX-License-Identifier: Apache-2.0
// The file functions that take UTF-16 paths, which exist on Windows only.
#include "CInterface.h"

#include <cwchar>

using namespace varnel;

namespace {

core::Status fromWidePath(const wchar_t *path, capi::Output output, unsigned char *out, capi::SystemReason &reason)
{
    if (!path || !out)
        return core::Status::NullArgument;
    core::NativePath name;
    // wchar_t is a UTF-16 unit on Windows.
    const std::size_t size = std::wcslen(path);
    std::u16string units(path, path + size);
    if (!core::nativePathFromUtf16(units.data(), units.size(), name)) {
        reason = capi::invalidNameReason();
        return core::Status::CannotOpen;
    }
    return capi::fromFile(name, output, out, reason);
}

} // namespace

extern "C" {

varnel_status varnel_key_hash_file_w(const wchar_t *path, unsigned char *hash)
{
    return capi::guardedFileCall(
        [&](capi::SystemReason &reason) { return fromWidePath(path, capi::Output::KeyHash, hash, reason); });
}

varnel_status varnel_key_block_file_w(const wchar_t *path, unsigned char *block)
{
    return capi::guardedFileCall(
        [&](capi::SystemReason &reason) { return fromWidePath(path, capi::Output::Block, block, reason); });
}

} // extern "C"
