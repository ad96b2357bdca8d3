// SPDX-License-Identifier: Apache-2.0
// The C functions for keys in PKCS #11 tokens, over the token component:
// the status of its answer, and the output only for a key that has one. Its
// words (what was searched, which objects) stay inside: the C interface
// writes nothing but its buffers.
#include "CInterface.h"

#include "TokenKey.h"

using namespace varnel;

namespace {

core::Status fromUri(const char *uri, capi::Output output, unsigned char *out)
{
    if (!uri || !out)
        return core::Status::NullArgument;
    const token::TokenKey key = token::readTokenKey(uri);
    return capi::writeOf(key.status, key.block, output, out);
}

} // namespace

extern "C" {

varnel_status varnel_key_hash_pkcs11(const char *uri, unsigned char *hash)
{
    return capi::guarded([&] { return fromUri(uri, capi::Output::KeyHash, hash); });
}

varnel_status varnel_key_block_pkcs11(const char *uri, unsigned char *block)
{
    return capi::guarded([&] { return fromUri(uri, capi::Output::Block, block); });
}

} // extern "C"
