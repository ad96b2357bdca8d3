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

// Where the parsed key object comes from. The C++ interface has always handed
// the reader the address of an empty key object (RSA_new), and a host sees
// the empty text when that object cannot be made. The reader frees it and
// puts the parsed key in its place, so the key read is the same either way;
// a caller without that contract lets the reader make the object itself and
// saves a key object made and freed on every call.
enum class KeyObject {
    Prepared,   // an empty object first; OpenSslFailure when it cannot be made
    ReadersOwn  // the reader's own
};

// Reads from `stream` with PEM_read_bio_RSA_PUBKEY. Only the returned key is
// the caller's; an empty object that was not filled is released at once.
PemRead readPemPublicKey(BIO *stream, KeyObject object);

// The same over `size` bytes in memory, read in place. A memory stream of
// OpenSSL holds at most INT_MAX bytes; a longer buffer is read through a
// stream of the project's own over the same bytes.
PemRead readPemPublicKey(const void *data, std::size_t size, KeyObject object);

// The same over the bytes of a key file, read as OpenSSL reads a FILE
// stream (PEM_read_RSA_PUBKEY): line by line, each line ending at its first
// zero byte. A key file has always been read that way, and a file whose BEGIN
// or END line holds a zero byte after its last dash gives its key so.
PemRead readPemPublicKeyAsFileStream(const void *data, std::size_t size, KeyObject object);

// The same over text that ends at its first zero byte.
PemRead readPemPublicKeyToZero(const char *text, KeyObject object);

} // namespace core
} // namespace varnel

#endif
