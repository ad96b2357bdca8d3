// SPDX-License-Identifier: Apache-2.0
#include "PublicKeyBlock.h"

#include <openssl/sha.h>

#include <climits>
#include <cstring>

namespace varnel {
namespace core {

using layout::kBlockSize;
using layout::kDividendExponent;
using layout::kModulusFieldSize;
using layout::kNpFieldBits;

namespace {

// floor(2^2180 / n) for a modulus that is not zero.
BignumPtr quotientOf(const BIGNUM *n, Dividend dividend)
{
    // A new number is zero already.
    BignumPtr power(BN_new());
    if (!power || (dividend == Dividend::FromWordZero && !BN_set_word(power.get(), 0))
        || !BN_set_bit(power.get(), kDividendExponent))
        return nullptr;
    const BnCtxPtr ctx(BN_CTX_new());
    if (!ctx)
        return nullptr;
    BignumPtr quotient(BN_new());
    if (!quotient || !BN_div(quotient.get(), nullptr, power.get(), n, ctx.get()))
        return nullptr;
    return quotient;
}

// The block of a modulus that is neither zero nor longer than its field.
Status blockOfFitting(const BIGNUM *n, Block &block, Dividend dividend)
{
    const BignumPtr np = quotientOf(n, dividend);
    if (!np)
        return Status::OpenSslFailure;
    const int npBits = BN_num_bits(np.get());
    if (npBits > kNpFieldBits)
        return Status::ModulusTooShort;
    const int npBytes = (npBits + 7) / 8;
    block.fill(0);
    BN_bn2bin(n, block.data());
    BN_bn2bin(np.get(), block.data() + kBlockSize - npBytes);
    return Status::Written;
}

} // namespace

BignumPtr npOf(const BIGNUM *n, Dividend dividend)
{
    if (!n || BN_is_zero(n))
        return nullptr;
    return quotientOf(n, dividend);
}

Status blockOf(const BIGNUM *n, Block &block, Dividend dividend)
{
    if (!n)
        return Status::NullArgument;
    const int bits = BN_num_bits(n);
    if (bits == 0)
        return Status::ModulusTooShort;
    if (bits > kModulusFieldSize * 8)
        return Status::ModulusTooLong;
    return blockOfFitting(n, block, dividend);
}

Status blockOfModulusBytes(const unsigned char *bytes, std::size_t size, Block &block)
{
    if (!bytes && size > 0)
        return Status::NullArgument;
    // Leading zeros first, so that any length reaches OpenSSL as an int.
    while (size > 0 && *bytes == 0) {
        ++bytes;
        --size;
    }
    // The bytes answer blockOf's length rules: with no byte left the modulus
    // is zero, and in more bytes than its field it is too long; the first
    // byte left is not zero, so the bytes are its length.
    if (size == 0)
        return Status::ModulusTooShort;
    if (size > static_cast<std::size_t>(kModulusFieldSize))
        return Status::ModulusTooLong;
    const BignumPtr n(BN_bin2bn(bytes, static_cast<int>(size), nullptr));
    if (!n)
        return Status::OpenSslFailure;
    return blockOfFitting(n.get(), block, Dividend::BitAlone);
}

bool sha256(const void *data, std::size_t size, Digest &digest)
{
    SHA256_CTX sha;
    if (SHA256_Init(&sha) != 1 || SHA256_Update(&sha, data, size) != 1)
        return false;
    return SHA256_Final(digest.data(), &sha) == 1;
}

bool keyHashOfBlock(const Block &block, KeyHash &hash)
{
    Digest digest;
    if (!sha256(block.data(), block.size(), digest))
        return false;
    std::memcpy(hash.data(), digest.data(), hash.size());
    return true;
}

Status blockOfRsa(const RSA *rsa, Block &block)
{
    if (!rsa)
        return Status::NullArgument;
    const BIGNUM *n = nullptr;
    RSA_get0_key(rsa, &n, nullptr, nullptr);
    if (!n)
        return Status::NoRsaKey;
    return blockOf(n, block, Dividend::BitAlone);
}

} // namespace core
} // namespace varnel
