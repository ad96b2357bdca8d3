// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_OUTCOME_H
#define VARNEL_KEYHASH_KEY_OUTCOME_H

// What hashing an input gave, key by key: the values that the output forms
// write and check mode compares, or why there are none.

#include "PublicKeyBlock.h"
#include "Status.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace varnel {

struct KeyHashOutcome {
    // Written when the key was hashed; otherwise why not, as a value.
    core::Status status = core::Status::Written;
    // Empty when the key was hashed; otherwise why not, in plain words.
    std::string failure;
    core::KeyHash hash{};
    // The public key block; SHA-256 of it begins with `hash`.
    core::Block block{};
    // `hash` as 32 upper-case hex digits; empty when there is none.
    std::string text;
    // The subject of the certificate that holds the key, on one line, UTF-8;
    // empty when the key is not from a certificate (reading/KeyReadResult.h).
    std::string subject;
};

struct InputOutcome {
    // Written when the input holds RSA keys; otherwise why not.
    core::Status status = core::Status::Written;
    // Non-empty when the input could not be read or holds no RSA key; `keys`
    // is empty then. For a form that is not read (PKCS #12, OpenSSH, SSH2)
    // it gives the command that writes a form that is: for a file, with the
    // file's name (shell-quoted when needed); for other input, reading its
    // standard input.
    std::string failure;
    // The RSA keys in input order: the first only, or all when asked. Each may
    // carry a failure of its own (a modulus too short, for example).
    std::vector<KeyHashOutcome> keys;
    // The input holds more RSA keys than `keys` lists.
    bool moreKeys = false;
    // Non-empty when the library's key sources read no key from a PEM
    // "PUBLIC KEY" block that gave the first key, saying why: a warning for
    // the first key, which is hashed all the same.
    std::string libraryWarning;
};

// An outcome, shared by the lines that check keys of one file.
using SharedOutcome = std::shared_ptr<const InputOutcome>;

// Upper-case hex digits of `size` bytes: the text of every key hash and
// block that the tool writes or compares.
std::string hexDigits(const unsigned char *bytes, std::size_t size);

} // namespace varnel

#endif
