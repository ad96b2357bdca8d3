// SPDX-License-Identifier: Apache-2.0
#include "ByteStream.h"

#include "TextLines.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace varnel {
namespace core {
namespace {

ByteStream::Source &sourceOf(BIO *bio)
{
    return *static_cast<ByteStream::Source *>(BIO_get_data(bio));
}

int readBytes(BIO *bio, char *out, int size)
{
    ByteStream::Source &source = sourceOf(bio);
    BIO_clear_retry_flags(bio);
    const std::size_t count = std::min(source.left, static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(out, source.at, count);
    source.at += count;
    source.left -= count;
    return static_cast<int>(count);
}

// One line, with its line feed, in at most `size` - 1 bytes and a zero.
int readLine(BIO *bio, char *out, int size)
{
    if (size <= 0)
        return 0;
    ByteStream::Source &source = sourceOf(bio);
    const std::size_t room = std::min(source.left, static_cast<std::size_t>(size - 1));
    const std::size_t count = static_cast<std::size_t>(lineAt(source.at, source.at + room).next - source.at);
    std::memcpy(out, source.at, count);
    out[count] = '\0';
    source.at += count;
    source.left -= count;
    if (source.lineEnds == LineEnds::AtZeroByte)
        return static_cast<int>(std::strlen(out));
    return static_cast<int>(count);
}

long control(BIO *bio, int command, long, void *)
{
    const ByteStream::Source &source = sourceOf(bio);
    switch (command) {
    case BIO_CTRL_EOF:
        return source.left == 0;
    case BIO_CTRL_PENDING:
        return static_cast<long>(std::min<std::size_t>(source.left, LONG_MAX));
    case BIO_CTRL_FLUSH:
        return 1;
    default:
        return 0;
    }
}

// The stream's functions, made once and kept for as long as the module is
// loaded, as OpenSSL keeps its own methods in static data: making them for
// each stream would cost two allocations and a new type number every time.
// A method that cannot be made is tried again on the next call.
BIO_METHOD *streamMethod()
{
    static std::atomic<BIO_METHOD *> kept{nullptr};
    if (BIO_METHOD *method = kept.load(std::memory_order_acquire))
        return method;
    static const int type = BIO_TYPE_SOURCE_SINK | BIO_get_new_index();
    BIO_METHOD *made = BIO_meth_new(type, "varnel bytes");
    if (!made || !BIO_meth_set_read(made, readBytes) || !BIO_meth_set_gets(made, readLine)
        || !BIO_meth_set_ctrl(made, control)) {
        BIO_meth_free(made);
        return nullptr;
    }
    BIO_METHOD *expected = nullptr;
    if (kept.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return made;
    BIO_meth_free(made);  // another thread's is kept
    return expected;
}

} // namespace

ByteStream::ByteStream(const void *data, std::size_t size, LineEnds lineEnds)
    : source_{static_cast<const unsigned char *>(data), size, lineEnds}
{
    BIO_METHOD *method = data ? streamMethod() : nullptr;
    if (!method)
        return;
    stream_.reset(BIO_new(method));
    if (!stream_)
        return;
    BIO_set_data(stream_.get(), &source_);
    BIO_set_init(stream_.get(), 1);
}

} // namespace core
} // namespace varnel
