// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_C_HEADER_H
#define VARNEL_KEYHASH_C_HEADER_H

// The C form: a header that defines the bytes as an array.

#include <cstddef>
#include <string>

namespace varnel {

// A C header that defines the bytes as `static const unsigned char
// IDENT[SIZE] = { ... };`, with IDENT_SIZE, a macro of SIZE, under the
// include guard IDENT_H (IDENT in upper case), after a comment that names
// the key file and the tool's version.
std::string cDefinition(const unsigned char *bytes, std::size_t size, const std::string &ident,
                        const std::string &keyName, const std::string &toolVersion);

// True when `ident` is a C identifier (and no keyword).
bool isCIdentifier(const std::string &ident);

} // namespace varnel

#endif
