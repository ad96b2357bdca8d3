// SPDX-License-Identifier: Apache-2.0
#include "PemBase64.h"

#include <array>

namespace varnel {
namespace core {
namespace {

// What each byte is to EVP_DecodeUpdate: a letter's value (0 to 63), or one
// of these.
constexpr unsigned char kPad = 0x40;      // '='
constexpr unsigned char kPassOver = 0x41; // space, tab, CR, LF
constexpr unsigned char kEnd = 0x42;      // '-'
constexpr unsigned char kRefused = 0xFF;  // anything else
constexpr unsigned char kNotALetter = 0xC0;

constexpr std::array<unsigned char, 256> makeTable()
{
    std::array<unsigned char, 256> table{};
    for (unsigned char &entry : table)
        entry = kRefused;
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(letters[value])] = value;
    table['='] = kPad;
    table[' '] = table['\t'] = table['\r'] = table['\n'] = kPassOver;
    table['-'] = kEnd;
    return table;
}

constexpr std::array<unsigned char, 256> kTable = makeTable();

} // namespace

void PemBase64::start(std::vector<unsigned char> &out)
{
    out_ = &out;
    out.clear();
    written_ = 0;
    state_ = State::Reading;
    group_ = 0;
    inGroup_ = 0;
    padding_ = 0;
}

void PemBase64::feed(const unsigned char *text, std::size_t size)
{
    if (state_ != State::Reading)
        return;
    // Three bytes for every four letters, and a group begun before.
    out_->resize(written_ + size / 4 * 3 + 3);
    unsigned char *to = out_->data() + written_;
    const unsigned char *p = text;
    const unsigned char *const end = text + size;
    while (p != end) {
        // Whole groups of letters, four at a time.
        if (inGroup_ == 0 && padding_ == 0) {
            for (; end - p >= 4; p += 4) {
                const unsigned a = kTable[p[0]], b = kTable[p[1]], c = kTable[p[2]], d = kTable[p[3]];
                if ((a | b | c | d) & kNotALetter)
                    break;
                const unsigned long group = (a << 18) | (b << 12) | (c << 6) | d;
                to[0] = static_cast<unsigned char>(group >> 16);
                to[1] = static_cast<unsigned char>(group >> 8);
                to[2] = static_cast<unsigned char>(group);
                to += 3;
            }
            if (p == end)
                break;
        }
        const unsigned value = kTable[*p++];
        if (value < 64) {
            if (padding_ > 0) {
                fail();
                return;
            }
        } else if (value == kPad) {
            if (++padding_ > 2) {
                fail();
                return;
            }
        } else if (value == kPassOver) {
            continue;
        } else if (value == kEnd) {
            state_ = State::Ended;
            break;
        } else {
            fail();
            return;
        }
        // A letter or '=', which counts as a letter of value 0.
        group_ = (group_ << 6) | (value & 0x3F);
        if (++inGroup_ == 4) {
            to[0] = static_cast<unsigned char>(group_ >> 16);
            to[1] = static_cast<unsigned char>(group_ >> 8);
            to[2] = static_cast<unsigned char>(group_);
            to += 3;
            group_ = 0;
            inGroup_ = 0;
        }
    }
    written_ = static_cast<std::size_t>(to - out_->data());
}

bool PemBase64::finish()
{
    if (state_ == State::Failed || inGroup_ != 0)
        return false;
    out_->resize(written_ - static_cast<std::size_t>(padding_));
    return true;
}

} // namespace core
} // namespace varnel
