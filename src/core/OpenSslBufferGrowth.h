// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_OPENSSL_BUFFER_GROWTH_H
#define VARNEL_CORE_OPENSSL_BUFFER_GROWTH_H

// The length of one of OpenSSL's growing buffers (BUF_MEM: under its memory
// streams, and where its BER decoder joins the pieces of a string), for the
// readers that follow OpenSSL's rules without it: BUF_MEM_grow_clean refuses
// to grow a buffer beyond 0x5FFFFFFC bytes, but grows it to 4/3 of the length
// asked for, so a buffer that grew before holds a little more.

#include <cstddef>

namespace varnel {
namespace core {

class OpenSslBufferGrowth {
public:
    // Whether OpenSSL's buffer takes `length` bytes in all.
    bool grow(std::size_t length)
    {
        if (length > max_) {
            if (length > kLimitBeforeExpansion)
                return false;
            max_ = (length + 3) / 3 * 4;
        }
        length_ = length;
        return true;
    }

    bool add(std::size_t count) { return grow(length_ + count); }
    std::size_t length() const { return length_; }

private:
    static constexpr std::size_t kLimitBeforeExpansion = 0x5FFFFFFC;
    std::size_t length_ = 0;
    std::size_t max_ = 0;
};

} // namespace core
} // namespace varnel

#endif
