// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_READ_RESULT_H
#define VARNEL_KEYHASH_KEY_READ_RESULT_H

// What the key reader found in an input: its RSA keys in order, or what the
// input is when it holds none. The readers of each form add to it
// (Findings.h); the hasher and the failures read it.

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

// One RSA key of the input. Only its modulus enters the key hash.
struct FoundKey {
    // Big-endian, without leading zero bytes (empty for the modulus 0).
    std::vector<unsigned char> modulus;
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

} // namespace varnel

#endif
