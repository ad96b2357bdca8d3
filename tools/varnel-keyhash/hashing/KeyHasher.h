// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_HASHER_H
#define VARNEL_KEYHASH_KEY_HASHER_H

// The key hashes of an input's RSA keys: read by the key reader
// (reading/KeyReader.h), each hashed through the core, and why a key or the
// whole input gives none, in plain words.

#include "hashing/KeyOutcome.h"
#include "system/FileNames.h"

#include <cstddef>

namespace varnel {

// The key hashes of the RSA keys in `data` (any form readRsaKeys reads): the
// first key, or every key when `all` is set. A suggested command reads its
// standard input, as for piped data.
InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all);

// The same for a file; "-" is standard input. Only regular files, FIFOs and
// pipes are read (system/InputFile.h).
InputOutcome hashKeyFile(const FileName &name, bool all);

} // namespace varnel

#endif
