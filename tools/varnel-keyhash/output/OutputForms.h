// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OUTPUT_FORMS_H
#define VARNEL_KEYHASH_OUTPUT_FORMS_H

// The text of each output form: "HASH  NAME" lines, hex digits alone, C
// source and JSON Lines. Hashes and blocks are bytes here; names are their
// bytes (system/FileNames.h), or the names themselves where JSON takes them.

#include "system/FileNames.h"

#include <cstddef>
#include <string>

namespace varnel {

// "HEX  NAME" and the line end: a newline, with the name escaped as
// sha256sum escapes it, or with `zero` a zero byte and the name as it is.
std::string sumLine(const std::string &hex, const std::string &name, bool zero);

// A C header that defines the bytes as `static const unsigned char
// IDENT[SIZE] = { ... };`, with IDENT_SIZE, a macro of SIZE, under the
// include guard IDENT_H (IDENT in upper case), after a comment that names
// the key file and the tool's version.
std::string cDefinition(const unsigned char *bytes, std::size_t size, const std::string &ident,
                        const std::string &keyName, const std::string &toolVersion);

// One line of JSON Lines for a key: {"name":NAME,"key":NUMBER,"hash":HEX}
// ("block" in place of "hash" with `block`); and for a refusal
// {"name":NAME,"key":NUMBER,"reason":CODE,"message":TEXT}, with "key":null
// when the refusal is of the whole input. NUMBER counts from 1. A key that a
// certificate holds has "subject":SUBJECT after its number (`subject`,
// UTF-8, empty for other keys).
std::string jsonKeyLine(const FileName &name, std::size_t number, const std::string &subject, bool block,
                        const std::string &hex);
std::string jsonRefusalLine(const FileName &name, std::size_t number, const std::string &subject,
                            const char *reason, const std::string &message);

// UTF-8 `text` as a JSON string. Each byte B that is not part of valid UTF-8
// is written as the escape of the lone surrogate U+DC00 + B (\udc80 to
// \udcff), which Python's json.loads reads back and os.fsencode turns into
// the byte again: so a name on a POSIX system, whatever its bytes.
std::string jsonString(const std::string &text);
// A name as a JSON string: its bytes as above on POSIX systems; on Windows
// its UTF-16, with a lone surrogate as its \uXXXX escape.
std::string jsonName(const FileName &name);

// True when `ident` is a C identifier (and no keyword).
bool isCIdentifier(const std::string &ident);

} // namespace varnel

#endif
