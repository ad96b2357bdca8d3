// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_C_INTERFACE_CALLS_H
#define VARNEL_TESTS_C_INTERFACE_CALLS_H

// The C interface's functions, two of a kind (the key hash and the block of
// the same input), as one call that the tests run both ways.

#include <varnel.h>

#include <openssl/evp.h>

#include <functional>
#include <string>
#include <vector>

namespace testcapi {

// Runs the hash function (block == false) or the block function of one input
// into `out`.
using Call = std::function<varnel_status(bool block, unsigned char *out)>;

Call fileCall(const std::string &path);
Call pemCall(const void *pem, std::size_t length);
Call derCall(const void *der, std::size_t length);
Call modulusCall(const unsigned char *modulus, std::size_t length);
Call pkeyCall(const EVP_PKEY *key);
Call pkcs11Call(const std::string &uri);

// The calls over a string's bytes; the string must outlive the call.
inline Call pemCall(const std::string &pem) { return pemCall(pem.data(), pem.size()); }
inline Call derCall(const std::string &der) { return derCall(der.data(), der.size()); }

// What both functions of one input did. Each output buffer starts out
// filled with a sentinel byte.
struct Outcome {
    varnel_status status = VARNEL_ERR_OPENSSL;      // of the hash function
    varnel_status blockStatus = VARNEL_ERR_OPENSSL; // of the block function
    std::string hashHex;                            // 32 upper-case hex digits when written
    std::vector<unsigned char> block;               // 276 bytes when written
    bool hashUntouched = false;  // the hash buffer still holds only the sentinel
    bool blockUntouched = false; // the block buffer too
    std::string blockDigestHex;  // the first 16 bytes of SHA-256 over the block, in hex
};

Outcome runBoth(const Call &call);

} // namespace testcapi

#endif
