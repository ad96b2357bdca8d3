// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_LIBRARY_PEM_H
#define VARNEL_KEYHASH_LIBRARY_PEM_H

// What the library's key sources (KeyHashHelper::getKeyHash and
// getKeyHashFromBinaryKey) make of the same bytes, so that the tool gives
// their answer, and can say why when they give none.
//
// They read the first PEM "PUBLIC KEY" block with OpenSSL's PEM reader
// (PemPublicKey.h), a key file as OpenSSL reads a FILE stream. The core's
// own reader (PemReader.h, held equal to OpenSSL's by its differential
// fuzzer) takes exactly what that reader takes, with the same modulus, and
// tells where and why a text gives no key; the tool reads the block once,
// with it, for their answer and for its own first key at once. Its rules
// are listed in PemReader.h; the table in tests/tool/ToolReaderTest.cpp
// holds the tool to the library on crafted inputs.

#include "PemReader.h"

#include <cstddef>
#include <string>

namespace varnel {

// The first PUBLIC KEY block of a key file's bytes as the library's key
// sources read it. What the answer points into is the bytes' and
// `buffers`' (its `der` is kept until the next reading with them).
core::PemReading libraryReading(const unsigned char *data, std::size_t size, core::KeyBuffers &buffers);

// Why they read no key from the bytes at `data` (`reading`, their reading,
// is not Key), in a sentence that starts "the library's key sources do not
// read this file: ".
std::string explainLibraryRefusal(const unsigned char *data, const core::PemReading &reading);

} // namespace varnel

#endif
