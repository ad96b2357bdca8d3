// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OUTPUT_FORMS_H
#define VARNEL_KEYHASH_OUTPUT_FORMS_H

// The text of each output form: "HASH  NAME" lines, hex digits alone, and C
// source. Hashes and blocks are bytes here; names are UTF-8.

#include "OptionTable.h"

#include <cstddef>
#include <string>

namespace varnel {

// Upper-case hex digits of `size` bytes.
std::string hexDigits(const unsigned char *bytes, std::size_t size);

// "HEX  NAME" and the line end: a newline, with the name escaped as
// sha256sum escapes it, or with `zero` a zero byte and the name as it is.
std::string sumLine(const std::string &hex, const std::string &name, bool zero);

// A C definition of the bytes, `const unsigned char IDENT[SIZE] = { ... };`,
// after a comment that names the key file and the tool's version.
std::string cDefinition(const unsigned char *bytes, std::size_t size, const std::string &ident,
                        const std::string &keyName, const std::string &toolVersion);

// True when `ident` is a C identifier (and no keyword).
bool isCIdentifier(const std::string &ident);

} // namespace varnel

#endif
