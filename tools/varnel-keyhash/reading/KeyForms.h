// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_FORMS_H
#define VARNEL_KEYHASH_KEY_FORMS_H

// Readers of the DER forms that hold a key directly: each takes the bytes of
// one structure (anything may follow it) and adds what it holds to the
// findings.

#include "reading/Findings.h"

#include <cstddef>

namespace varnel {

// A SubjectPublicKeyInfo ("PUBLIC KEY").
void readSpki(const unsigned char *der, std::size_t size, Findings &findings);

// A SubjectPublicKeyInfo of an RSA key that spans the `size` bytes exactly,
// in any encoding that OpenSSL's DER reader takes (BER's indefinite lengths
// and constructed strings too): what the C interface reads as DER
// (varnel_key_hash_der), so that both give one answer for the same bytes.
void readWholeSpki(const unsigned char *der, std::size_t size, Findings &findings);

// A PKCS #1 RSAPublicKey ("RSA PUBLIC KEY"). Unlabelled, any SEQUENCE of two
// INTEGERs has its shape (DH parameters, an ECDSA signature): it is taken for
// a key only when it looks like one (odd n, odd e > 1, e < n).
void readRsaPublicKey(const unsigned char *der, std::size_t size, Findings &findings);
void readUnlabelledRsaPublicKey(const unsigned char *der, std::size_t size, Findings &findings);

// A PKCS #1 RSAPrivateKey ("RSA PRIVATE KEY").
void readRsaPrivateKey(const unsigned char *der, std::size_t size, Findings &findings);

// A PKCS #8 PrivateKeyInfo ("PRIVATE KEY"): an RSA or RSA-PSS key inside is
// read, others are only named.
void readPkcs8(const unsigned char *der, std::size_t size, Findings &findings);

// An EncryptedPrivateKeyInfo ("ENCRYPTED PRIVATE KEY"), which stays closed.
void readEncryptedPkcs8(const unsigned char *der, std::size_t size, Findings &findings);

// OpenSSL's DER readers take a long.
long derLength(std::size_t size);

} // namespace varnel

#endif
