#ifndef VARNEL_KEYHASH_KEY_READER_H
#define VARNEL_KEYHASH_KEY_READER_H

#include "OpenSslOwners.h"

#include <cstddef>
#include <string>

namespace varnel {

// What readRsaKey found.
enum class KeyReadOutcome {
    RsaKey,              // `key` holds the first RSA key of the input
    NoRsaKey,            // nothing readable, or only keys of other kinds
    EncryptedPrivateKey  // only an encrypted private key, which is not opened
};

struct KeyReadResult {
    KeyReadOutcome outcome = KeyReadOutcome::NoRsaKey;
    RsaPtr key;
    // For NoRsaKey: the kind of the first non-RSA key seen ("EC", "ED25519"),
    // or empty when no key at all was found.
    std::string otherKeyKind;
};

// Finds the first RSA key in `data`, PEM (any number of blocks, with text
// between them) or DER: a SubjectPublicKeyInfo, a PKCS #1 public key, an
// unencrypted private key (PKCS #1 or PKCS #8) or an X.509 certificate.
// Only the modulus of the key matters to its key hash, so every form of one
// key gives one hash.
KeyReadResult readRsaKey(const unsigned char *data, std::size_t size);

} // namespace varnel

#endif
