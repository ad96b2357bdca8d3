// SPDX-License-Identifier: Apache-2.0
#include "PemBase64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace varnel {
namespace core {
namespace {

// What each byte is to EVP_DecodeUpdate: a letter's value (0 to 63), or one
// of these.
constexpr unsigned char kPad = 0x40;      // '='
constexpr unsigned char kPassOver = 0x41; // space, tab, CR, LF
constexpr unsigned char kEnd = 0x42;      // '-'
constexpr unsigned char kRefused = 0xFF;  // anything else

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> makeTable()
{
    std::array<unsigned char, 256> table{};
    for (unsigned char &entry : table)
        entry = kRefused;
    for (unsigned char value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(kLetters[value])] = value;
    table['='] = kPad;
    table[' '] = table['\t'] = table['\r'] = table['\n'] = kPassOver;
    table['-'] = kEnd;
    return table;
}

constexpr std::array<unsigned char, 256> kTable = makeTable();

// For runs of eight letters: each letter's value at its place in the 48
// bits of two groups, the first in the top six; a byte that is not a letter
// sets the top bit instead.
constexpr std::uint64_t kNotALetter = std::uint64_t{1} << 63;
struct RunTables {
    std::uint64_t at[8][256];
};

constexpr RunTables makeRunTables()
{
    RunTables tables{};
    for (int place = 0; place < 8; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            const unsigned value = kTable[static_cast<std::size_t>(byte)];
            tables.at[place][byte] = value < 64 ? std::uint64_t{value} << (42 - 6 * place) : kNotALetter;
        }
    }
    return tables;
}

constexpr RunTables kRuns = makeRunTables();

// The bytes of `count` groups held in the top of `bits` (48 bits for two,
// 24 for one). Up to eight bytes are written: the buffer keeps room.
inline unsigned char *putGroups(unsigned char *to, std::uint64_t bits, int count)
{
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const std::uint64_t bigEndian = __builtin_bswap64(bits << 16);
    std::memcpy(to, &bigEndian, sizeof bigEndian);
#else
    for (int i = 0; i < 3 * count; ++i)
        to[i] = static_cast<unsigned char>(bits >> (40 - 8 * i));
#endif
    return to + 3 * count;
}

// Decodes whole groups of letters from `p` on, eight letters at a time and
// then four, up to the first group that holds anything else.
void decodeWholeGroups(const unsigned char *&from, const unsigned char *end, unsigned char *&out)
{
    // In locals, which the stores through `to` cannot be taken to change.
    const RunTables &t = kRuns;
    const unsigned char *p = from;
    unsigned char *to = out;
    for (const unsigned char *const runsEnd = p + (end - p) / 8 * 8; p != runsEnd; p += 8) {
        const std::uint64_t bits = t.at[0][p[0]] | t.at[1][p[1]] | t.at[2][p[2]] | t.at[3][p[3]] | t.at[4][p[4]]
                                   | t.at[5][p[5]] | t.at[6][p[6]] | t.at[7][p[7]];
        if (bits & kNotALetter)
            break;
        to = putGroups(to, bits, 2);
    }
    for (; end - p >= 4; p += 4) {
        const std::uint64_t bits = t.at[0][p[0]] | t.at[1][p[1]] | t.at[2][p[2]] | t.at[3][p[3]];
        if (bits & kNotALetter)
            break;
        to = putGroups(to, bits, 1);
    }
    from = p;
    out = to;
}

// Decodes `runs` runs of eight bytes from `p`, and says whether they were
// all letters; the bytes are written either way.
bool decodeRuns(const unsigned char *p, std::size_t runs, unsigned char *to)
{
    const RunTables &t = kRuns;
    std::uint64_t seen = 0;
    for (const unsigned char *const end = p + 8 * runs; p != end; p += 8) {
        const std::uint64_t bits = t.at[0][p[0]] | t.at[1][p[1]] | t.at[2][p[2]] | t.at[3][p[3]] | t.at[4][p[4]]
                                   | t.at[5][p[5]] | t.at[6][p[6]] | t.at[7][p[7]];
        seen |= bits;
        to = putGroups(to, bits, 2);
    }
    return !(seen & kNotALetter);
}

} // namespace

void PemBase64::start(std::vector<unsigned char> &out, std::size_t mostLetters)
{
    out_ = &out;
    written_ = 0;
    state_ = State::Reading;
    group_ = 0;
    inGroup_ = 0;
    padding_ = 0;
    // A block holds no more letters than the rest of the text; sized once
    // for a key, never all at once for a large text.
    constexpr std::size_t kFirstSize = std::size_t{1} << 16;
    out.resize(std::min(mostLetters / 4 * 3 + 8, kFirstSize));
}

void PemBase64::reserve(std::size_t letters)
{
    // Three bytes for every four letters, a group begun before, and the
    // bytes that putGroups writes beyond.
    const std::size_t needed = written_ + letters / 4 * 3 + 8;
    if (needed > out_->size())
        out_->resize(std::max(needed, 2 * out_->size()));
}

void PemBase64::feed(const unsigned char *text, std::size_t size)
{
    if (state_ != State::Reading)
        return;
    reserve(size);
    unsigned char *to = out_->data() + written_;
    const unsigned char *p = text;
    const unsigned char *const end = text + size;
    while (p != end) {
        // Whole groups of letters at a time.
        if (inGroup_ == 0 && padding_ == 0) {
            decodeWholeGroups(p, end, to);
            if (p == end)
                break;
        }
        const unsigned value = kTable[*p++];
        if (value < 64) {
            if (padding_ > 0) {
                state_ = State::Failed;
                return;
            }
        } else if (value == kPad) {
            if (++padding_ > 2) {
                state_ = State::Failed;
                return;
            }
        } else if (value == kPassOver) {
            continue;
        } else if (value == kEnd) {
            state_ = State::Ended;
            break;
        } else {
            state_ = State::Failed;
            return;
        }
        // A letter or '=', which counts as a letter of value 0.
        group_ = (group_ << 6) | (value & 0x3F);
        if (++inGroup_ == 4) {
            to = putGroups(to, std::uint64_t{group_} << 24, 1);
            group_ = 0;
            inGroup_ = 0;
        }
    }
    written_ = static_cast<std::size_t>(to - out_->data());
}

bool PemBase64::takeLetters(const unsigned char *text, std::size_t size)
{
    if (state_ != State::Reading || inGroup_ != 0 || padding_ != 0 || size % 8 != 0)
        return false;
    reserve(size);
    if (!decodeRuns(text, size / 8, out_->data() + written_))
        return false;
    written_ += size / 8 * 6;
    return true;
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
