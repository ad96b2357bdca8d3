// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEY_HASH_HELPER_H
#define VARNEL_KEY_HASH_HELPER_H

#include "VarnelExport.h"

#include <QtCore/QString>

// OpenSSL's key and big-number types (RSA and BIGNUM).
struct rsa_st;
struct bignum_st;

// The key hash of an RSA public key: the first 16 bytes of the SHA-256 digest
// of a 276-byte block that holds the modulus N (256 bytes, aligned to the
// start) and Np = floor(2^2180 / N) (20 bytes, aligned to the end). A key hash
// exists exactly for moduli above 2^2020 (Np fits 160 bits) and below 2^2048
// (N fits 256 bytes): every odd modulus of 2021 to 2048 bits, so every RSA key
// of those sizes.
//
// Every operation is static, keeps no state and may be called from any thread.
class KeyHashHelper {
public:
    KeyHashHelper() = delete;

    // Results of GeneratePublicKeyHashFromPublicKey.
    enum Result {
        KeyHashWritten = 0,   // the 16 bytes were written
        NullKey = -1,         // no key object or no buffer
        NpTooLarge = -2,      // modulus not above 2^2020 (every one under 2021 bits,
                              // and 2^2020 itself): Np needs more than 160 bits
        ModulusTooLong = -3,  // modulus over 2048 bits: it does not fit its field
        CryptoFailure = -4    // no modulus, a zero modulus, OpenSSL failed, or OpenSSL
                              // was cleaned up already (a call at the host's exit)
    };

    // Size of the key hash in bytes.
    enum { KeyHashSize = 16 };

    // Computes the key hash of `key` into keyHash[0..15], only when the result
    // is KeyHashWritten; the buffer is left untouched otherwise, and a null
    // `keyHash` gives NullKey. The key stays the caller's and is not changed.
    // For NpTooLarge the line "Error: Np does not fit into the header field"
    // is printed on standard output (and flushed); every other result prints
    // nothing. The print never ends the host: a pipe without a reader raises
    // no SIGPIPE in it, a failed write is ignored, and on Windows a standard
    // output in a Unicode mode gets the line in its own form.
    VARNEL_EXPORT static int GeneratePublicKeyHashFromPublicKey(rsa_st *key,
                                                                unsigned char *&keyHash);

    // Stores floor(2^2180 / n) in `np`. For a zero (or missing) divisor, or when
    // OpenSSL fails or was cleaned up already, `np` keeps its value.
    VARNEL_EXPORT static void calculate_np(bignum_st *np, const bignum_st *n);

    // Writes the full 32-byte SHA-256 digest of data[0..length) to `digest`.
    // Returns false when OpenSSL reports a failure or was cleaned up already.
    VARNEL_EXPORT static bool simpleSHA256(void *data, unsigned long length,
                                           unsigned char *digest);

    // The key hash as 32 upper-case hex digits, for a PEM "PUBLIC KEY" block
    // (an RSA SubjectPublicKeyInfo) in the file at `path`.
    // Returns a null QString when the path is empty, is not valid UTF-16,
    // names no regular file (a directory, FIFO, device or socket; on Windows
    // also a device name such as AUX or COM1) or the file cannot be opened;
    // the text of 16 zero bytes when the file holds no key that has a key
    // hash, or is larger than 16 MiB (at most 16 MiB of it is read, whatever
    // size the system reports), or when OpenSSL was cleaned up already. A block with
    // encryption headers is not readable: no pass phrase is asked for, and
    // standard input is never read.
    VARNEL_EXPORT static QString getKeyHash(QString path);

    // The same for PEM text in memory. A null `data` gives a null QString.
    // A `length` of 0xFFFFFFFF means text that ends at its first zero byte;
    // any other is the number of bytes. A length from 0x80000000 to
    // 0xFFFFFFFE is more than a memory stream holds: the buffer is not read
    // and the result is the text of 16 zero bytes.
    VARNEL_EXPORT static QString getKeyHashFromBinaryKey(const void *data,
                                                         unsigned int length);
};

#endif
