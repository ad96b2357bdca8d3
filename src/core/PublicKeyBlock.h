// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_PUBLIC_KEY_BLOCK_H
#define VARNEL_CORE_PUBLIC_KEY_BLOCK_H

// The computation itself: the public key block of a modulus and the key hash
// over it. Every caller (libVarnel, the C interface, the tool) goes through
// these, so the length rules and the layout exist once.

#include "KeyHashLayout.h"
#include "OpenSslOwners.h"
#include "Status.h"

#include <array>
#include <cstddef>

namespace varnel {
namespace core {

using Block = std::array<unsigned char, layout::kBlockSize>;
using KeyHash = std::array<unsigned char, layout::kKeyHashSize>;
using Digest = std::array<unsigned char, layout::kDigestSize>;

// How the dividend 2^2180 is made; the value is the same either way.
// libVarnel has always set it to the word 0 first and then set bit 2180, and
// its hosts are given exactly those OpenSSL calls. The word makes OpenSSL
// give the number one word of storage, which setting the bit then replaces:
// an allocation and a release that setting the bit of a new number alone
// does without.
enum class Dividend {
    FromWordZero,
    BitAlone
};

// floor(2^2180 / n) in a new big number, with a division context of its own;
// null for a zero divisor or when OpenSSL fails.
BignumPtr npOf(const BIGNUM *n, Dividend dividend);

// Fills `block` for modulus `n`: ModulusTooLong when n does not fit its
// 256-byte field, ModulusTooShort when Np needs more than 160 bits (n not
// above 2^2020, zero included), OpenSslFailure when the division fails.
// `block` is written only for Written.
Status blockOf(const BIGNUM *n, Block &block, Dividend dividend);

// The same for a modulus given as big-endian bytes (leading zero bytes
// allowed, any number of them), for the C interface and the tool.
Status blockOfModulusBytes(const unsigned char *bytes, std::size_t size, Block &block);

// SHA-256 of `size` bytes; false when OpenSSL reports a failure.
bool sha256(const void *data, std::size_t size, Digest &digest);

// The first 16 bytes of the SHA-256 digest of `block`.
bool keyHashOfBlock(const Block &block, KeyHash &hash);

// The block of the modulus of `rsa` (null: NullArgument; no modulus:
// NoRsaKey), for the C interface and the tool. Written only for Written.
Status blockOfRsa(const RSA *rsa, Block &block);

} // namespace core
} // namespace varnel

#endif
