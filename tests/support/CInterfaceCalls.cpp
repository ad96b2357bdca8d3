// SPDX-License-Identifier: Apache-2.0
#include "CInterfaceCalls.h"

#include "TestData.h"

#include <openssl/sha.h>

#include <algorithm>

namespace testcapi {
namespace {

constexpr unsigned char kSentinel = 0xA5;

bool onlySentinel(const std::vector<unsigned char> &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == kSentinel; });
}

} // namespace

Call fileCall(const std::string &path)
{
    return [path](bool block, unsigned char *out) {
        return block ? varnel_key_block_file(path.c_str(), out) : varnel_key_hash_file(path.c_str(), out);
    };
}

Call pemCall(const void *pem, std::size_t length)
{
    return [pem, length](bool block, unsigned char *out) {
        return block ? varnel_key_block_pem(pem, length, out) : varnel_key_hash_pem(pem, length, out);
    };
}

Call derCall(const void *der, std::size_t length)
{
    return [der, length](bool block, unsigned char *out) {
        return block ? varnel_key_block_der(der, length, out) : varnel_key_hash_der(der, length, out);
    };
}

Call modulusCall(const unsigned char *modulus, std::size_t length)
{
    return [modulus, length](bool block, unsigned char *out) {
        return block ? varnel_key_block_modulus(modulus, length, out)
                     : varnel_key_hash_modulus(modulus, length, out);
    };
}

Call pkeyCall(const EVP_PKEY *key)
{
    return [key](bool block, unsigned char *out) {
        return block ? varnel_key_block_pkey(key, out) : varnel_key_hash_pkey(key, out);
    };
}

Call pkcs11Call(const std::string &uri)
{
    return [uri](bool block, unsigned char *out) {
        return block ? varnel_key_block_pkcs11(uri.c_str(), out) : varnel_key_hash_pkcs11(uri.c_str(), out);
    };
}

Outcome runBoth(const Call &call)
{
    Outcome outcome;
    // One byte more than each output, which no function may touch either.
    std::vector<unsigned char> hash(VARNEL_KEY_HASH_SIZE + 1, kSentinel);
    std::vector<unsigned char> block(VARNEL_KEY_BLOCK_SIZE + 1, kSentinel);
    outcome.status = call(false, hash.data());
    outcome.blockStatus = call(true, block.data());
    outcome.hashUntouched = onlySentinel(hash);
    outcome.blockUntouched = onlySentinel(block);
    if (outcome.status == VARNEL_OK && hash.back() == kSentinel)
        outcome.hashHex = testdata::hexOf(hash.data(), VARNEL_KEY_HASH_SIZE);
    if (outcome.blockStatus == VARNEL_OK && block.back() == kSentinel) {
        outcome.block.assign(block.begin(), block.end() - 1);
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(outcome.block.data(), outcome.block.size(), digest);
        outcome.blockDigestHex = testdata::hexOf(digest, VARNEL_KEY_HASH_SIZE);
    }
    return outcome;
}

} // namespace testcapi
