// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_BYTE_VIEW_H
#define VARNEL_CORE_BYTE_VIEW_H

#include <cstddef>
#include <cstring>

namespace varnel {
namespace core {

// Bytes that someone else owns.
struct ByteView {
    const unsigned char *data = nullptr;
    std::size_t size = 0;

    bool operator==(const char *text) const
    {
        const std::size_t length = std::strlen(text);
        return size == length && (length == 0 || std::memcmp(data, text, length) == 0);
    }
};

} // namespace core
} // namespace varnel

#endif
