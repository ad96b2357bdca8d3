// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_UNICODE_H
#define VARNEL_CORE_UNICODE_H

// Strict UTF-8 and UTF-16 coding of code points, for file names.

#include <cstddef>
#include <string>

namespace varnel {
namespace core {
namespace unicode {

// The length of the valid UTF-8 sequence at `p` (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when there is none.
std::size_t decodeUtf8(const unsigned char *p, const unsigned char *end, char32_t &codePoint);

// The number of UTF-16 units (1 or 2) of the code point at `units`; 0 for an
// unpaired surrogate.
std::size_t decodeUtf16(const char16_t *units, std::size_t size, char32_t &codePoint);

void appendUtf8(std::string &out, char32_t codePoint);

template <typename String>
void appendUtf16(String &out, char32_t codePoint)
{
    using Unit = typename String::value_type;
    if (codePoint < 0x10000) {
        out.push_back(static_cast<Unit>(codePoint));
    } else {
        codePoint -= 0x10000;
        out.push_back(static_cast<Unit>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + (codePoint & 0x3FF)));
    }
}

} // namespace unicode
} // namespace core
} // namespace varnel

#endif
