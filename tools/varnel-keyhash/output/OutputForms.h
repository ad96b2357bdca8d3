// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OUTPUT_FORMS_H
#define VARNEL_KEYHASH_OUTPUT_FORMS_H

// The text of each output form: "HASH  NAME" lines, hex digits alone, C
// source and JSON Lines. Hashes and blocks are bytes here; names are UTF-8
// (the bytes of FileNames.h), or Qt's text where JSON takes them.

#include <QtCore/QString>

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
std::string jsonKeyLine(const QString &name, std::size_t number, const std::string &subject, bool block,
                        const std::string &hex);
std::string jsonRefusalLine(const QString &name, std::size_t number, const std::string &subject,
                            const char *reason, const std::string &message);

// `text` as a JSON string. Units that no UTF-8 stands for (the lone
// surrogates U+DC80..U+DCFF by which FileNames.h keeps bytes that are not
// UTF-8) are written as \uXXXX escapes, which Python's json.loads reads
// back and os.fsencode turns into the bytes again.
std::string jsonString(const QString &text);

// True when `ident` is a C identifier (and no keyword).
bool isCIdentifier(const std::string &ident);

} // namespace varnel

#endif
