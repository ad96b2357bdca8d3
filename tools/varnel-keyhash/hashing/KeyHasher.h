// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_HASHER_H
#define VARNEL_KEYHASH_KEY_HASHER_H

// The key hashes of an input's RSA keys: read by the key reader
// (reading/KeyReader.h), each hashed through the core, and why a key or the
// whole input gives none, in plain words.

#include "hashing/KeyOutcome.h"
#include "reading/KeyReader.h"
#include "system/FileNames.h"

#include "ByteView.h"

#include <cstddef>

namespace varnel {

// The key hashes of the RSA keys in `data` (any form readRsaKeys reads): the
// first key, or every key when `all` is set. A suggested command reads its
// standard input, as for piped data. `buffers` are the calling thread's,
// kept for its next input; without them the call has its own.
InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all, ReadBuffers &buffers);
InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all);

// The same for a file; "-" is standard input. Only regular files, FIFOs and
// pipes are read (system/InputFile.h).
InputOutcome hashKeyFile(const FileName &name, bool all, ReadBuffers &buffers);
InputOutcome hashKeyFile(const FileName &name, bool all);

// The key hash of a modulus given as big-endian bytes (leading zero bytes
// allowed), or why it has none, in the words used for every key.
KeyHashOutcome hashModulus(core::ByteView modulus);

} // namespace varnel

#endif
