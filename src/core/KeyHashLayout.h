// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEY_HASH_LAYOUT_H
#define VARNEL_KEY_HASH_LAYOUT_H

// The layout of the public key block that the key hash is taken over, and the
// moduli it admits. The library computes with these values; other code of the
// project that has to agree with the library (the tool, the benchmarks) takes
// them from here instead of writing them again.

namespace varnel {
namespace layout {

// The block: the modulus N aligned to the start of a 256-byte field, then
// Np = floor(2^2180 / N) aligned to the end of a 20-byte field.
constexpr int kModulusFieldSize = 256;
constexpr int kNpFieldSize = 20;
constexpr int kBlockSize = kModulusFieldSize + kNpFieldSize;
constexpr int kNpFieldBits = kNpFieldSize * 8;
constexpr int kDividendExponent = 2180;

// Np fits its field exactly when floor(2^2180 / N) < 2^160, that is when
// N > 2^2020. N = 2^2020 itself has 2021 bits but an Np of 161 bits.
constexpr int kModulusLowerBoundExponent = kDividendExponent - kNpFieldBits;
// N fits its field exactly when N < 2^2048.
constexpr int kModulusUpperBoundExponent = kModulusFieldSize * 8;

// The sizes of the two results.
constexpr int kKeyHashSize = 16;
constexpr int kDigestSize = 32;

// Every odd modulus of this many bits or more, up to the longest, is above
// 2^2020 and so has a key hash: every RSA key of 2021 to 2048 bits.
constexpr int kShortestModulusBits = kModulusLowerBoundExponent + 1;
constexpr int kLongestModulusBits = kModulusUpperBoundExponent;

static_assert(kBlockSize == 276, "the block is 276 bytes");
static_assert(kShortestModulusBits == 2021 && kLongestModulusBits == 2048,
              "a key hash exists for moduli of 2021 to 2048 bits");

} // namespace layout
} // namespace varnel

#endif
