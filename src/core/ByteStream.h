// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_BYTE_STREAM_H
#define VARNEL_CORE_BYTE_STREAM_H

// A read-only OpenSSL stream (BIO) over bytes in memory, read in place. It
// holds any count of bytes, where OpenSSL's own memory stream holds at most
// INT_MAX, and it gives lines to BIO_gets either as OpenSSL's memory stream
// gives them or as its stream over a C library FILE does: that is how the
// PEM reader reads a key file.

#include "LineEnds.h"
#include "OpenSslOwners.h"

#include <cstddef>

namespace varnel {
namespace core {

class ByteStream {
public:
    ByteStream(const void *data, std::size_t size, LineEnds lineEnds);
    ByteStream(const ByteStream &) = delete;
    ByteStream &operator=(const ByteStream &) = delete;

    // The stream, or null when OpenSSL could not make it.
    BIO *get() const { return stream_.get(); }

    struct Source {
        const unsigned char *at;
        std::size_t left;
        LineEnds lineEnds;
    };

private:
    Source source_;
    BioPtr stream_;
};

} // namespace core
} // namespace varnel

#endif
