// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_READER_H
#define VARNEL_KEYHASH_KEY_READER_H

#include "reading/KeyReadResult.h"

#include "RsaKeyDer.h"

#include <cstddef>
#include <vector>

namespace varnel {

// What reading an input writes: a thread keeps them from one input to the
// next, so that once they have grown a key file is read without allocating
// them anew.
struct ReadBuffers {
    // The core's reading of the first PUBLIC KEY block, and the walks of
    // SubjectPublicKeyInfos to their moduli.
    core::KeyBuffers keys;
    // The bytes of the tool's other PEM blocks.
    std::vector<unsigned char> pem;
};

// Finds the RSA keys in `data`, PEM (any number of blocks, with text between
// them) or DER: a SubjectPublicKeyInfo, a PKCS #1 public key, an unencrypted
// private key (PKCS #1 or PKCS #8), an X.509 certificate, a certificate
// request, or a PKCS #7 bundle of certificates (each certificate's key in
// order). Input that is one complete DER structure is read as DER even when
// it holds the text of a PEM line. A UTF-8 byte-order mark in front of the
// input or of a BEGIN line is passed over. Only the modulus of a key matters
// to its key hash, so every form of one key gives one hash. Nothing here asks
// for a pass phrase: encrypted blocks are recognised and left closed.
//
// The key that the library's key sources read from the same bytes, when they
// read one, is the first key, so the first key hash is theirs; the other keys
// follow in input order. Their first PUBLIC KEY block is read once, by the
// core's reader (LibraryPem.h), for their key and the tool's alike. When they
// read none and the first key came from a PEM "PUBLIC KEY" block,
// `libraryDisagrees` says why they do not read it.
//
// Reading stops once `wanted` keys were found.
KeyReadResult readRsaKeys(const unsigned char *data, std::size_t size, std::size_t wanted, ReadBuffers &buffers);

} // namespace varnel

#endif
