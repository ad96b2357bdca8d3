// SPDX-License-Identifier: Apache-2.0
#include "PemPublicKey.h"

#include "ByteStream.h"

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
    // `asked` is the address of the counter in readPemPublicKey, passed through OpenSSL as the
    // callback's user argument.
    ++*static_cast<int *>(asked);
    return -1;
}

PemRead failed(Status status)
{
    PemRead read;
    read.status = status;
    return read;
}

PemRead readFromByteStream(const void *data, std::size_t size, LineEnds lineEnds, KeyObject object)
{
    const ByteStream stream(data, size, lineEnds);
    if (!stream.get())
        return failed(Status::OpenSslFailure);
    return readPemPublicKey(stream.get(), object);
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
    // The reader replaces the pointer in `slot`, not the one in `empty`. On success it has freed
    // the prepared object, so `empty` must let go of it without freeing it again; on failure
    // `empty` still owns it.
    RSA *slot = empty.get();
    // A null stream skips the read and leaves `asked` at 0, which ends as NoRsaKey.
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
    // BIO_new_mem_buf takes an int length and measures the text with strlen when it is negative,
    // so the cast must not overflow: 2147483647 bytes still go this way, 2147483648 go through the
    // byte stream.
    if (size <= static_cast<std::size_t>(INT_MAX)) {
        const BioPtr stream(BIO_new_mem_buf(data, static_cast<int>(size)));
        return readPemPublicKey(stream.get(), object);
    }
    return readFromByteStream(data, size, LineEnds::AtLineFeed, object);
}

PemRead readPemPublicKeyAsFileStream(const void *data, std::size_t size, KeyObject object)
{
    if (!data)
        return failed(Status::NullArgument);
    return readFromByteStream(data, size, LineEnds::AtZeroByte, object);
}

PemRead readPemPublicKeyToZero(const char *text, KeyObject object)
{
    if (!text)
        return failed(Status::NullArgument);
    // A length of -1 makes OpenSSL find the end with strlen, so the text must be zero-terminated
    // and outlive the stream, which does not copy it.
    const BioPtr stream(BIO_new_mem_buf(text, -1));
    return readPemPublicKey(stream.get(), object);
}

} // namespace core
} // namespace varnel
