// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_TOKEN_OBJECTS_H
#define VARNEL_TOKEN_TOKEN_OBJECTS_H

// Reading what one object of a token holds of a key: its class, its key type
// and, for RSA, its modulus.

#include "P11Kit.h"
#include "SearchOutcome.h"

#include <cstddef>
#include <string>

namespace varnel {
namespace token {

// The object `handle` of an open session of `module`, in the token `token`.
TokenObject readObject(const P11Kit &kit, CK_FUNCTION_LIST *module, CK_SESSION_HANDLE session,
                       CK_OBJECT_HANDLE handle, const CK_TOKEN_INFO &token);

// A text field of a PKCS #11 structure (space-padded, not terminated),
// without the padding.
std::string paddedText(const unsigned char *field, std::size_t size);

} // namespace token
} // namespace varnel

#endif
