// SPDX-License-Identifier: Apache-2.0
#include "NativePath.h"

#include "Unicode.h"

namespace varnel {
namespace core {

bool nativePathFromUtf16(const char16_t *text, std::size_t size, NativePath &path)
{
    // Names are mostly ASCII, which every form spells alike: that part is
    // taken as it is, the rest code point by code point.
    std::size_t ascii = 0;
    while (ascii < size && text[ascii] != 0 && text[ascii] < 0x80)
        ++ascii;
    NativePath converted(text, text + ascii);
    if (ascii < size)
        converted.reserve(size + (size - ascii) * 2);
    for (std::size_t i = ascii; i < size;) {
        char32_t codePoint = 0;
        const std::size_t units = unicode::decodeUtf16(text + i, size - i, codePoint);
        if (units == 0 || codePoint == 0)
            return false;
#if defined(_WIN32)
        for (std::size_t k = 0; k < units; ++k)
            converted.push_back(static_cast<wchar_t>(text[i + k]));
#else
        unicode::appendUtf8(converted, codePoint);
#endif
        i += units;
    }
    path = std::move(converted);
    return true;
}

bool nativePathFromUtf8(const char *text, NativePath &path)
{
    if (!text)
        return false;
#if defined(_WIN32)
    NativePath converted;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + std::char_traits<char>::length(text);
    while (p < end) {
        char32_t codePoint = 0;
        const std::size_t length = unicode::decodeUtf8(p, end, codePoint);
        if (length == 0)
            return false;
        unicode::appendUtf16(converted, codePoint);
        p += length;
    }
    path = std::move(converted);
#else
    path = text;
#endif
    return true;
}

} // namespace core
} // namespace varnel
