// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_FIXED_TEXT_H
#define VARNEL_CORE_FIXED_TEXT_H

// Texts made at compile time from constants, so that a message that names a
// limit follows the limit when it changes, and still needs no code at run time
// or at load time (the C interface hands such texts out as plain pointers).
//
//   constexpr auto text = fixedText("at most ") + decimalText<kLimit>() + fixedText(" bytes");
//   text.c_str()

#include <cstddef>

namespace varnel {
namespace core {

template <std::size_t N>
struct FixedText {
    char chars[N + 1] = {};
    constexpr const char *c_str() const { return chars; }
    static constexpr std::size_t size() { return N; }
};

template <std::size_t N>
constexpr FixedText<N - 1> fixedText(const char (&literal)[N])
{
    FixedText<N - 1> text{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        text.chars[i] = literal[i];
    return text;
}

constexpr std::size_t decimalDigits(unsigned long long value)
{
    std::size_t digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

template <unsigned long long Value>
constexpr FixedText<decimalDigits(Value)> decimalText()
{
    FixedText<decimalDigits(Value)> text{};
    unsigned long long value = Value;
    for (std::size_t i = decimalDigits(Value); i-- > 0; value /= 10)
        text.chars[i] = static_cast<char>('0' + value % 10);
    return text;
}

template <std::size_t A, std::size_t B>
constexpr FixedText<A + B> operator+(const FixedText<A> &a, const FixedText<B> &b)
{
    FixedText<A + B> text{};
    for (std::size_t i = 0; i < A; ++i)
        text.chars[i] = a.chars[i];
    for (std::size_t i = 0; i < B; ++i)
        text.chars[A + i] = b.chars[i];
    return text;
}

} // namespace core
} // namespace varnel

#endif
