// SPDX-License-Identifier: Apache-2.0
#include "PemPublicKey.h"

#include <openssl/pem.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace varnel {
namespace core {
namespace {

// Counts how often OpenSSL asked for a pass phrase, and supplies none.
int noPassPhrase(char *, int, int, void *asked)
{
    ++*static_cast<int *>(asked);
    return -1;
}

// A read-only source over bytes in memory whose count may exceed INT_MAX,
// which OpenSSL's own memory stream cannot hold.
struct LongBuffer {
    const unsigned char *at;
    std::size_t left;
};

int longBufferRead(BIO *bio, char *out, int size)
{
    auto *buffer = static_cast<LongBuffer *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const std::size_t count = std::min(buffer->left, static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(out, buffer->at, count);
    buffer->at += count;
    buffer->left -= count;
    return static_cast<int>(count);
}

// One line, with its line feed, as BIO_gets gives it.
int longBufferGets(BIO *bio, char *out, int size)
{
    if (size <= 0)
        return 0;
    auto *buffer = static_cast<LongBuffer *>(BIO_get_data(bio));
    const std::size_t room = static_cast<std::size_t>(size - 1);
    std::size_t count = std::min(buffer->left, room);
    if (const void *newline = std::memchr(buffer->at, '\n', count))
        count = static_cast<std::size_t>(static_cast<const unsigned char *>(newline) - buffer->at) + 1;
    std::memcpy(out, buffer->at, count);
    out[count] = '\0';
    buffer->at += count;
    buffer->left -= count;
    return static_cast<int>(count);
}

long longBufferCtrl(BIO *bio, int command, long, void *)
{
    const auto *buffer = static_cast<const LongBuffer *>(BIO_get_data(bio));
    switch (command) {
    case BIO_CTRL_EOF:
        return buffer->left == 0;
    case BIO_CTRL_PENDING:
        return static_cast<long>(std::min<std::size_t>(buffer->left, LONG_MAX));
    case BIO_CTRL_FLUSH:
        return 1;
    default:
        return 0;
    }
}

struct BioMethodFree {
    void operator()(BIO_METHOD *method) const { BIO_meth_free(method); }
};
using BioMethodPtr = std::unique_ptr<BIO_METHOD, BioMethodFree>;

BioMethodPtr longBufferMethod()
{
    BioMethodPtr method(BIO_meth_new(BIO_TYPE_SOURCE_SINK | BIO_get_new_index(), "varnel long buffer"));
    if (!method || !BIO_meth_set_read(method.get(), longBufferRead)
        || !BIO_meth_set_gets(method.get(), longBufferGets) || !BIO_meth_set_ctrl(method.get(), longBufferCtrl))
        return nullptr;
    return method;
}

PemRead failed(Status status)
{
    PemRead read;
    read.status = status;
    return read;
}

} // namespace

PemRead readPemPublicKey(BIO *stream, KeyObject object)
{
    RsaPtr empty;
    if (object == KeyObject::Prepared) {
        empty.reset(RSA_new());
        if (!empty)
            return failed(Status::OpenSslFailure);
    }
    int asked = 0;
    RSA *slot = empty.get();
    RSA *parsed = stream ? PEM_read_bio_RSA_PUBKEY(stream, empty ? &slot : nullptr, noPassPhrase, &asked) : nullptr;
    PemRead read;
    if (parsed) {
        (void)empty.release();
        read.key.reset(parsed);
        read.status = Status::Written;
    } else {
        read.status = asked > 0 ? Status::Encrypted : Status::NoRsaKey;
    }
    return read;
}

PemRead readPemPublicKey(const void *data, std::size_t size, KeyObject object)
{
    if (!data)
        return failed(Status::NullArgument);
    if (size <= static_cast<std::size_t>(INT_MAX)) {
        const BioPtr stream(BIO_new_mem_buf(data, static_cast<int>(size)));
        return readPemPublicKey(stream.get(), object);
    }
    const BioMethodPtr method = longBufferMethod();
    if (!method)
        return failed(Status::OpenSslFailure);
    LongBuffer buffer{static_cast<const unsigned char *>(data), size};
    const BioPtr stream(BIO_new(method.get()));
    if (!stream)
        return failed(Status::OpenSslFailure);
    BIO_set_data(stream.get(), &buffer);
    BIO_set_init(stream.get(), 1);
    return readPemPublicKey(stream.get(), object);
}

PemRead readPemPublicKeyToZero(const char *text, KeyObject object)
{
    if (!text)
        return failed(Status::NullArgument);
    const BioPtr stream(BIO_new_mem_buf(text, -1));
    return readPemPublicKey(stream.get(), object);
}

} // namespace core
} // namespace varnel
