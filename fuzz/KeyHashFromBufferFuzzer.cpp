// SPDX-License-Identifier: Apache-2.0
// Fuzzes KeyHashHelper::getKeyHashFromBinaryKey with arbitrary bytes and
// arbitrary lengths.
//
// The last byte of the input may choose how the length is given:
//   0x01  the two bytes before it are a length, taken modulo the size of the
//         rest plus one, so that only a part of the bytes is handed over;
//   0x02  the length 0xFFFFFFFF, which means text that ends at its first zero
//         byte: the rest is copied and a zero byte appended, so that the read
//         stays inside the buffer;
//   any other byte: the whole input, with its exact length.
// So a PEM file as it is makes a good seed.
//
// Each answer must be the text of 16 zero bytes or 32 upper-case hex digits
// (never the null text: the data pointer is never null), and the one message
// of the library may be printed only together with the zero text.

#include <KeyHashHelper.h>

#include "StdoutSink.h"

#include <openssl/err.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// "Error: Np does not fit into the header field" and a line feed.
constexpr long kNpMessageLength = 45;

bool isKeyHashText(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    varnelfuzz::sendStdoutToTemporaryFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const void *pointer = data;
    unsigned int length = static_cast<unsigned int>(size);
    std::vector<std::uint8_t> terminated;
    if (size >= 3 && data[size - 1] == 0x01) {
        const std::size_t rest = size - 3;
        const std::size_t chosen = (std::size_t(data[size - 3]) << 8) | data[size - 2];
        length = static_cast<unsigned int>(chosen % (rest + 1));
    } else if (size >= 1 && data[size - 1] == 0x02) {
        terminated.assign(data, data + size - 1);
        terminated.push_back(0);
        pointer = terminated.data();
        length = 0xFFFFFFFFu;
    }

    const long before = varnelfuzz::printedSoFar();
    const QString text = KeyHashHelper::getKeyHashFromBinaryKey(pointer, length);
    const long printed = varnelfuzz::printedSoFar() - before;
    // A host may clear the error queue between calls; the library never does.
    ERR_clear_error();

    if (!isKeyHashText(text))
        std::abort();
    const bool zero = text == QString(32, QLatin1Char('0'));
    if (printed != 0 && !(zero && printed == kNpMessageLength))
        std::abort();
    return 0;
}
