// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_PEM_PUBLIC_KEY_H
#define VARNEL_CORE_PEM_PUBLIC_KEY_H

// The PEM key sources: the first PEM "PUBLIC KEY" block (an X.509
// SubjectPublicKeyInfo) that OpenSSL's RSA_PUBKEY reader takes as an RSA key.
// Every other form gives no key: PKCS #1 "RSA PUBLIC KEY" blocks, private
// keys, certificates, DER, and public keys of other algorithms.
//
// No pass phrase is ever asked for. Without a callback OpenSSL would ask for
// the pass phrase of a block with encryption headers on the terminal, or read
// it from standard input; the callback used here supplies none and reports an
// error rather than an empty pass phrase (which OpenSSL 3 would try), so that
// a block encrypted under the empty pass phrase stays unreadable too, as it is
// with OpenSSL 1.1. That the callback was asked tells Encrypted apart.

#include "OpenSslOwners.h"
#include "Status.h"

#include <cstddef>

namespace varnel {
namespace core {

struct PemRead {
    RsaPtr key;                        // null unless status is Written
    Status status = Status::NoRsaKey;  // Written, NoRsaKey, Encrypted or OpenSslFailure
};

// Reads from `stream` with PEM_read_bio_RSA_PUBKEY. The reader is handed the
// address of an empty key object (RSA_new), as the C++ interface has always
// done: on success the reader has freed it and put the parsed key in its place,
// so only the returned key is ours; on failure the empty object is released at
// once.
PemRead readPemPublicKey(BIO *stream);

// The same over `size` bytes in memory, read in place. A memory stream of
// OpenSSL holds at most INT_MAX bytes; a longer buffer is read through a
// stream of the project's own over the same bytes.
PemRead readPemPublicKey(const void *data, std::size_t size);

// The same over text that ends at its first zero byte.
PemRead readPemPublicKeyToZero(const char *text);

} // namespace core
} // namespace varnel

#endif
