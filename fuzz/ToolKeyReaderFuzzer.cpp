// Fuzzes the key reader of varnel-keyhash through varnel::hashKey: any bytes,
// PEM with any number of blocks or DER of any structure.
//
// A key that was hashed has a 32-digit upper-case text that is the text of
// its 16 bytes; a key that was not has a reason, zero bytes and no text. The
// tool checks beforehand what the library would refuse, so the library's
// message must never reach standard output.

#include "KeyHasher.h"

#include "StdoutSink.h"

#include <openssl/err.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString upperHexOf(const std::array<unsigned char, 16> &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    for (const unsigned char b : bytes) {
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    varnelfuzz::sendStdoutToTemporaryFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const long before = varnelfuzz::printedSoFar();
    const varnel::KeyHashOutcome outcome = varnel::hashKey(data, size);
    if (varnelfuzz::printedSoFar() != before)
        std::abort();
    ERR_clear_error();

    if (outcome.failure.empty()) {
        if (outcome.text != upperHexOf(outcome.hash))
            std::abort();
    } else {
        if (!outcome.text.isNull() || outcome.hash != std::array<unsigned char, 16>{})
            std::abort();
    }
    return 0;
}
