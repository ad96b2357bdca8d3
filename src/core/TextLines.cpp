// SPDX-License-Identifier: Apache-2.0
#include "TextLines.h"

#include <cstring>

namespace varnel {
namespace core {

bool TextLine::startsWith(std::string_view text) const
{
    return core::startsWith(begin, end, text);
}

bool TextLine::contains(std::string_view text) const
{
    if (text.empty())
        return true;
    for (const unsigned char *p = begin; static_cast<std::size_t>(end - p) >= text.size(); ++p) {
        if (std::memcmp(p, text.data(), text.size()) == 0)
            return true;
    }
    return false;
}

TextLine TextLine::cutAt(unsigned char c) const
{
    TextLine line = *this;
    if (const void *found = empty() ? nullptr : std::memchr(begin, c, size()))
        line.end = static_cast<const unsigned char *>(found);
    return line;
}

TextLine lineAt(const unsigned char *at, const unsigned char *limit, unsigned char terminator)
{
    TextLine line;
    line.begin = at;
    const void *found = at < limit ? std::memchr(at, terminator, static_cast<std::size_t>(limit - at)) : nullptr;
    line.terminated = found != nullptr;
    line.end = found ? static_cast<const unsigned char *>(found) : limit;
    line.next = found ? line.end + 1 : limit;
    return line;
}

bool startsWith(const unsigned char *at, const unsigned char *limit, std::string_view text)
{
    if (text.empty())
        return true;
    return static_cast<std::size_t>(limit - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
}

} // namespace core
} // namespace varnel
