// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_RSA_KEY_DER_H
#define VARNEL_CORE_RSA_KEY_DER_H

// The RSA modulus of an X.509 SubjectPublicKeyInfo in DER, read without
// OpenSSL's ASN.1 parser but accepting exactly what its d2i_RSA_PUBKEY
// accepts (OpenSSL 3.0), so that every reader of the project gives one
// answer for the same bytes:
//  - the encodings that OpenSSL's decoder takes (Ber.h): BER lengths,
//    indefinite lengths, long-form tags, a BIT STRING in constructed pieces;
//  - the algorithm rsaEncryption (1.2.840.113549.1.1.1) with any parameters
//    that decode, or none; X.500's rsa (2.5.8.1.1), which OpenSSL takes for
//    rsaEncryption; or RSASSA-PSS (1.2.840.113549.1.1.10) with no
//    parameters or with RSASSA-PSS-params whose hash and mask generation
//    OpenSSL knows (MGF1 over a digest it has);
//  - the BIT STRING's unused bits cleared from its last byte, as OpenSSL
//    clears them, then RSAPublicKey {n, e} in it, whose INTEGERs may have
//    any content (empty, padded, negative: OpenSSL takes the bytes as they
//    are); bytes after RSAPublicKey inside the BIT STRING are ignored.
// Bytes after the structure are the caller's to judge (`length`).

#include "ByteView.h"

#include <cstddef>
#include <vector>

namespace varnel {
namespace core {

// What a reading writes and its answer may point into: the caller keeps them
// while it uses the answer, and may hand them to the next reading.
struct KeyBuffers {
    std::vector<unsigned char> der;      // a PEM block's decoded bytes
    std::vector<unsigned char> bits;     // a BIT STRING joined from pieces, or with its unused bits cleared
    std::vector<unsigned char> scratch;  // other strings joined from pieces while they are checked
};

enum class DerFinding {
    RsaKey,          // `modulus`
    OtherAlgorithm,  // a SubjectPublicKeyInfo of another algorithm, `algorithm`
    BadRsaKey,       // an RSA algorithm whose key or parameters OpenSSL does not read
    NoKeyInfo        // no SubjectPublicKeyInfo as OpenSSL decodes one
};

struct RsaKeyDer {
    DerFinding finding = DerFinding::NoKeyInfo;
    ByteView modulus;        // RsaKey: n, big-endian, as encoded (leading zero bytes and all)
    ByteView algorithm;      // the algorithm's OBJECT IDENTIFIER, its content bytes (not for NoKeyInfo)
    std::size_t length = 0;  // RsaKey: the bytes that the SubjectPublicKeyInfo takes
};

// Reads the SubjectPublicKeyInfo at the start of `der`. OpenSSL must be
// usable (OpenSslReady.h): the digests of RSASSA-PSS parameters are
// OpenSSL's own to name.
RsaKeyDer readRsaKeyDer(const unsigned char *der, std::size_t size, KeyBuffers &buffers);

} // namespace core
} // namespace varnel

#endif
