// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_STATUS_H
#define VARNEL_CORE_STATUS_H

// Why a key hash was or was not computed. One list for every caller: the C
// interface hands these values out as they are (VARNEL_OK = 0, ...), the tool
// names them in its machine-readable output, and libVarnel maps them onto its
// own results.

#include <cstddef>

namespace varnel {
namespace core {

enum class Status {
    Written = 0,      // the output was written
    NullArgument,     // a pointer that must be given was null
    CannotOpen,       // the file cannot be opened, or its name names no file
    NotRegularFile,   // a directory, FIFO, device, socket or Windows device name
    TooLarge,         // more bytes than any key file or buffer of a key holds
    NoRsaKey,         // no readable RSA public key in the input
    Encrypted,        // the key is encrypted; no pass phrase is ever asked for
    ModulusTooShort,  // modulus not above 2^2020: Np does not fit its 160 bits
    ModulusTooLong,   // modulus over 2048 bits: it does not fit its field
    OpenSslFailure,   // OpenSSL failed, or cannot be used any more (after its cleanup)
    // Keys in PKCS #11 tokens, named by pkcs11: URIs.
    NoMatch,          // no token, or no object in the tokens, matches the URI
    Ambiguous,        // the URI matches objects of more than one key
    TokenFailure,     // a module failed to load or answer, a login failed, or no answer in time
    BadUri,           // not a pkcs11: URI that can be followed
    Unsupported       // tokens cannot be used here: no p11-kit, or a build without them
};

constexpr std::size_t kStatusCount = 15;

struct StatusInfo {
    Status status;
    const char *code; // lower case with underscores, for machine-readable output
    const char *text; // English, for people
};

// Every status with its code and text, in the order of the values.
extern const StatusInfo kStatusTable[kStatusCount];

// The entry of `status`; that of OpenSslFailure for a value outside the list.
const StatusInfo &statusInfo(Status status);

} // namespace core
} // namespace varnel

#endif
