// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_JSON_LINES_H
#define VARNEL_KEYHASH_JSON_LINES_H

// The JSON Lines form: one object a line for each key and for each refusal,
// so that scripts need not read standard error.

#include "system/FileNames.h"

#include <cstddef>
#include <string>

namespace varnel {

// One line for a key: {"name":NAME,"key":NUMBER,"hash":HEX} ("block" in
// place of "hash" with `block`); and for a refusal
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
// its UTF-16, with a lone surrogate as its \uXXXX escape; a pkcs11: URI
// without its pin-value.
std::string jsonName(const FileName &name);

} // namespace varnel

#endif
