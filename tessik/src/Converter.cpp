// SPDX-License-Identifier: Apache-2.0
#include "Converter.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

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

    const char *digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    QString text(static_cast<int>(size), Qt::Uninitialized);
    QChar *out = text.data();
    if (withPrefix) {
        *out++ = QLatin1Char('0');
        *out++ = QLatin1Char('x');
    }
    for (unsigned int i = 0; i < length; ++i) {
        if (!compact && i != 0)
            *out++ = QLatin1Char(' ');
        *out++ = QLatin1Char(digits[data[i] >> 4]);
        *out++ = QLatin1Char(digits[data[i] & 0x0F]);
    }
    return text;
}
