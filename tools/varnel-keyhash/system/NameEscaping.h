// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_NAME_ESCAPING_H
#define VARNEL_KEYHASH_NAME_ESCAPING_H

// File names in output lines, written as sha256sum writes them, so that a
// name holding a newline cannot break its line and check mode reads it back.

#include <string>

namespace varnel {

// True when `name` holds a newline, a carriage return or a backslash.
bool needsEscaping(const std::string &name);

// `name` with backslash, newline and carriage return written as \\, \n
// and \r. A line that carries an escaped name starts with a backslash.
std::string escapeName(const std::string &name);

// The reverse of escapeName; false when `escaped` holds a backslash that
// starts none of the three escapes.
bool unescapeName(const std::string &escaped, std::string &name);

// `name` for an error message: as it is, or in shell quotes ('a'$'\n''b')
// when it holds a newline, a carriage return or a backslash, or is empty
// (the empty argument: '').
std::string quotedName(const std::string &name);

// `name` as one word of a shell command: as it is when it holds only
// letters, digits and @%+=:,./-_, otherwise quoted as quotedName quotes.
std::string shellWord(const std::string &name);

} // namespace varnel

#endif
