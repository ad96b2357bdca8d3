// SPDX-License-Identifier: Apache-2.0
#include "hashing/KeyOutcome.h"

namespace varnel {

std::string hexDigits(const unsigned char *bytes, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

} // namespace varnel
