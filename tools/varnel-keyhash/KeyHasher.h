// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_HASHER_H
#define VARNEL_KEYHASH_KEY_HASHER_H

#include "KeyHashLayout.h"

#include <KeyHashHelper.h>

#include <QtCore/QString>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace varnel {

struct KeyHashOutcome {
    // Empty when the key was hashed; otherwise why not, in plain words.
    std::string failure;
    std::array<unsigned char, KeyHashHelper::KeyHashSize> hash{};
    // The public key block; SHA-256 of it begins with `hash`.
    std::array<unsigned char, layout::kBlockSize> block{};
    // The library's text form of `hash`.
    QString text;
    // The subject of the certificate that holds the key, on one line, UTF-8;
    // empty when the key is not from a certificate (KeyReader.h).
    std::string subject;
};

struct InputOutcome {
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
    // Non-empty when the library's key sources give this input another
    // answer than the first key's hash, saying why: a warning for the first
    // key, which is hashed all the same.
    std::string libraryWarning;
};

// The key hashes of the RSA keys in `data` (any form readRsaKeys reads): the
// first key, or every key when `all` is set. A suggested command reads its
// standard input, as for piped data.
InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all);

// The same for a file; "-" is standard input. Only regular files are read.
InputOutcome hashKeyFile(const QString &name, bool all);

// Reads a whole input into `bytes`: standard input for "-", otherwise a
// regular file, opened without blocking (a FIFO without a writer, a device)
// and not inherited by child processes, by the bytes of its name on POSIX
// systems and its UTF-16 name on Windows. At most `limit` bytes: a larger
// input gives `tooLarge`. Empty when all was read, else why not.
std::string readInput(const QString &name, std::size_t limit, const std::string &tooLarge,
                      std::vector<unsigned char> &bytes);

// The first RSA key of `data` only, or why there is none.
KeyHashOutcome hashKey(const unsigned char *data, std::size_t size);

} // namespace varnel

#endif
