// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_READER_H
#define VARNEL_KEYHASH_KEY_READER_H

#include "OpenSslOwners.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnel {

// What readRsaKeys found.
enum class KeyReadOutcome {
    RsaKey,              // `keys` holds the RSA keys of the input
    NoRsaKey,            // nothing readable, or only keys of other kinds
    EncryptedPrivateKey  // only an encrypted private key, which is not opened
};

// Forms that hold a key but are not read; the failure names them.
enum class UnreadForm {
    None,
    Pkcs12,
    EcPrivateKey,      // SEC 1 "EC PRIVATE KEY", PEM or DER
    OpenSshPrivateKey,
    OpenSshPublicKey,  // the one-line "ssh-rsa AAAA..." form
    Ssh2PublicKey      // "---- BEGIN SSH2 PUBLIC KEY ----"
};

// One RSA key of the input.
struct FoundKey {
    RsaPtr key;
    // The subject of the certificate (or certificate request) that holds the
    // key, on one line in the manner of RFC 2253 ("CN=signing,O=Example"),
    // UTF-8; empty when the key is not from one.
    std::string subject;
};

struct KeyReadResult {
    KeyReadOutcome outcome = KeyReadOutcome::NoRsaKey;
    // In input order; at most the number asked for.
    std::vector<FoundKey> keys;
    // For NoRsaKey: the kind of the first non-RSA key seen ("EC", "ED25519"),
    // or empty when no key at all was found.
    std::string otherKeyKind;
    // For NoRsaKey: what the input is when it is a form that is not read.
    UnreadForm form = UnreadForm::None;
    // Non-empty when the library's key sources (KeyHashHelper::getKeyHash and
    // getKeyHashFromBinaryKey) read no key from a PEM "PUBLIC KEY" block that
    // gave the first key: why, in plain words (LibraryPem.h).
    std::string libraryDisagrees;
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
// follow in input order. When they read none and the first key came from a
// PEM "PUBLIC KEY" block, `libraryDisagrees` says why they do not read it.
//
// Reading stops once `wanted` keys were found.
KeyReadResult readRsaKeys(const unsigned char *data, std::size_t size, std::size_t wanted);

} // namespace varnel

#endif
