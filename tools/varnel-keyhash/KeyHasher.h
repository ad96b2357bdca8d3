// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_HASHER_H
#define VARNEL_KEYHASH_KEY_HASHER_H

#include "KeyFile.h"
#include "PublicKeyBlock.h"
#include "Status.h"

#include <QtCore/QString>

#include <cstddef>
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
    // empty when the key is not from a certificate (KeyReader.h).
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

// The key hashes of the RSA keys in `data` (any form readRsaKeys reads): the
// first key, or every key when `all` is set. A suggested command reads its
// standard input, as for piped data.
InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all);

// The same for a file; "-" is standard input. Only regular files, FIFOs and
// pipes are read (InputFile.h).
InputOutcome hashKeyFile(const QString &name, bool all);

// Why an input could not be read, as a value.
struct ReadFailure {
    core::OpenRefusal refusal = core::OpenRefusal::None;
    int error = 0;        // errno, for CannotOpen
    bool opened = false;  // the input was open: a CannotOpen is a failed read
    explicit operator bool() const { return refusal != core::OpenRefusal::None; }
};

// Reads a whole input into `bytes`: standard input for "-", otherwise a
// file as InputFile opens it (a regular file as the core opens key files, a
// FIFO or a pipe; never waiting for a device, not inherited by child
// processes), in binary mode, by the bytes of its name on POSIX systems and
// its UTF-16 name on Windows. At most `limit` bytes: a larger input is
// refused as TooLarge.
ReadFailure readInput(const QString &name, std::size_t limit, std::vector<unsigned char> &bytes);

// What a read failure is, in plain words: "cannot be opened: <reason>",
// "is a directory", "larger than 16 MiB, which no <what> is", ...
std::string failureText(const ReadFailure &failure, std::size_t limit, const char *what);

// The system's own words for a failure to open (strerror), or failureText
// for the others.
std::string systemReason(const ReadFailure &failure, std::size_t limit, const char *what);

} // namespace varnel

#endif
