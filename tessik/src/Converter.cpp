// SPDX-License-Identifier: Apache-2.0
#include "Converter.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// The two digits of every byte value, made at compile time: one look-up a
// byte.
struct DigitPairs {
    char16_t units[256][2];
};

constexpr DigitPairs digitPairs(const char (&digits)[17])
{
    DigitPairs pairs{};
    for (int value = 0; value < 256; ++value) {
        pairs.units[value][0] = static_cast<char16_t>(digits[value >> 4]);
        pairs.units[value][1] = static_cast<char16_t>(digits[value & 0x0F]);
    }
    return pairs;
}

constexpr DigitPairs kUpperCase = digitPairs("0123456789ABCDEF");
constexpr DigitPairs kLowerCase = digitPairs("0123456789abcdef");

} // namespace

QString Converter::convertByteArrayToHexString(unsigned char *data, unsigned int length,
                                               bool upperCase, bool compact, bool withPrefix)
{
    if (!data || length == 0)
        return QString();

    const std::uint64_t size = (withPrefix ? 2u : 0u) + std::uint64_t(length) * 2u
                               + (compact ? 0u : std::uint64_t(length) - 1u);
    // Qt 5 counts characters in an int.
    if (size > std::uint64_t(std::numeric_limits<int>::max()))
        throw std::length_error("Converter: hex text too long for a QString");

    const DigitPairs &pairs = upperCase ? kUpperCase : kLowerCase;
    QString text(static_cast<int>(size), Qt::Uninitialized);
    QChar *out = text.data();
    if (withPrefix) {
        *out++ = QLatin1Char('0');
        *out++ = QLatin1Char('x');
    }
    // QChar holds one UTF-16 unit, so a pair of units is two QChars.
    static_assert(sizeof(QChar) == sizeof(char16_t), "a QChar is one UTF-16 unit");
    std::memcpy(out, pairs.units[data[0]], sizeof pairs.units[0]);
    out += 2;
    for (unsigned int i = 1; i < length; ++i) {
        if (!compact)
            *out++ = QLatin1Char(' ');
        std::memcpy(out, pairs.units[data[i]], sizeof pairs.units[0]);
        out += 2;
    }
    return text;
}
