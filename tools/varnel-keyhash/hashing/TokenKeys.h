// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_TOKEN_KEYS_H
#define VARNEL_KEYHASH_TOKEN_KEYS_H

// Keys in PKCS #11 tokens as inputs of the tool. An argument or a check line
// that starts with "pkcs11:" (in any case) is a URI (RFC 7512) that names
// one key, which the token component reads (TokenKey.h); a file of such a
// name is reached as ./pkcs11:... A URI is shown without its pin-value,
// wherever the tool shows it.

#include "hashing/KeyOutcome.h"
#include "reading/KeyReader.h"
#include "system/FileNames.h"

#include <string>

namespace varnel {

// The bytes of a name (an argument's, a check line's) are a pkcs11: URI.
bool isTokenUri(const std::string &bytes);

// An input's name as output lines and messages show it: a URI without its
// pin-value, any other name as it is.
std::string displayedName(const std::string &bytes);

#if defined(_WIN32)
// The same of a name that the system takes, which is UTF-16 on Windows
// (bytes elsewhere): of its bytes, as nameBytes gives them.
bool isTokenUri(const FileName &name);
std::string displayedName(const FileName &name);
#endif

// The key that `uri` names, hashed from its modulus as a key file's key is
// (so a modulus without a key hash is told in the same words); or why there
// is none, in the token component's words, which never hold the PIN.
InputOutcome hashTokenKey(const FileName &uri);

// The keys of the input that an argument or a check line names: the key of
// a pkcs11: URI, or else those of the file (hashKeyFile).
InputOutcome hashNamedInput(const FileName &name, bool all, ReadBuffers &buffers);

// A search of the tokens that gave no answer in time still runs, inside a
// module: the process must then end with _Exit once its output is flushed,
// since exit would clean p11-kit and the module up under it.
bool tokenSearchesLeftBehind();

} // namespace varnel

#endif
