// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_SECRET_BYTES_H
#define VARNEL_TOKEN_SECRET_BYTES_H

// The bytes of a PIN, in a buffer of fixed capacity that never moves (so no
// copy is left behind in freed memory, as a growing string would leave) and is
// wiped when it goes.

#include <openssl/crypto.h>

#include <cstddef>
#include <memory>
#include <utility>

namespace varnel {
namespace token {

class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t capacity)
        : bytes_(capacity ? new unsigned char[capacity] : nullptr), capacity_(capacity)
    {
    }
    SecretBytes(SecretBytes &&other) noexcept { swap(other); }
    SecretBytes &operator=(SecretBytes &&other) noexcept
    {
        SecretBytes gone(std::move(other));
        swap(gone);
        return *this;
    }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    ~SecretBytes()
    {
        if (bytes_)
            OPENSSL_cleanse(bytes_.get(), capacity_);
    }

    // False, and nothing added, when the byte does not fit.
    bool push_back(unsigned char byte)
    {
        if (size_ == capacity_)
            return false;
        bytes_[size_++] = byte;
        return true;
    }
    // Wipes the last byte and forgets it.
    void pop_back()
    {
        if (size_ > 0)
            bytes_[--size_] = 0;
    }

    unsigned char *data() { return bytes_.get(); }
    const unsigned char *data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    unsigned char back() const { return bytes_[size_ - 1]; }
    // For a reader that wrote `size` bytes into data() itself.
    void setSize(std::size_t size) { size_ = size < capacity_ ? size : capacity_; }

private:
    void swap(SecretBytes &other) noexcept
    {
        std::swap(bytes_, other.bytes_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }

    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace token
} // namespace varnel

#endif
