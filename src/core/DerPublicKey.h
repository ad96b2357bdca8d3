// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_DER_PUBLIC_KEY_H
#define VARNEL_CORE_DER_PUBLIC_KEY_H

// A SubjectPublicKeyInfo of an RSA key that spans a buffer exactly: what the
// C interface reads as DER (varnel_key_hash_der), and what the tool reads
// from the same bytes, so that both give one answer. OpenSSL's reader takes
// BER as well (indefinite lengths, constructed strings), and so does this.

#include "OpenSslOwners.h"

#include <cstddef>

namespace varnel {
namespace core {

// The key, or null when the `size` bytes at `der` are not exactly one such
// structure.
RsaPtr readDerPublicKey(const unsigned char *der, std::size_t size);

} // namespace core
} // namespace varnel

#endif
