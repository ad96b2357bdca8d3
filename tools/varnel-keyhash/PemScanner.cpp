// SPDX-License-Identifier: Apache-2.0
#include "PemScanner.h"

#include <cstring>

namespace varnel {
namespace {

constexpr char kBegin[] = "-----BEGIN ";
constexpr char kEnd[] = "-----END ";
constexpr char kDashes[] = "-----";
constexpr std::size_t kBeginLength = sizeof kBegin - 1;
constexpr std::size_t kEndLength = sizeof kEnd - 1;
constexpr std::size_t kDashesLength = sizeof kDashes - 1;

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One line of the input: [begin, end) without its line break, and where the
// next line starts.
struct Line {
    const unsigned char *begin;
    const unsigned char *end;
    const unsigned char *next;
};

Line lineAt(const unsigned char *p, const unsigned char *limit)
{
    const void *newline = std::memchr(p, '\n', static_cast<std::size_t>(limit - p));
    const unsigned char *end = newline ? static_cast<const unsigned char *>(newline) : limit;
    Line line{p, end, newline ? end + 1 : limit};
    while (line.end > line.begin && isBlank(line.end[-1]))
        --line.end;
    return line;
}

bool startsWith(const Line &line, const char *prefix, std::size_t length)
{
    return static_cast<std::size_t>(line.end - line.begin) >= length
           && std::memcmp(line.begin, prefix, length) == 0;
}

// The label of a "-----BEGIN LABEL-----" or "-----END LABEL-----" line whose
// prefix has `prefixLength` bytes; false when the line is not of that shape.
bool labelOf(const Line &line, std::size_t prefixLength, std::string &label)
{
    const std::size_t length = static_cast<std::size_t>(line.end - line.begin);
    if (length < prefixLength + kDashesLength
        || std::memcmp(line.end - kDashesLength, kDashes, kDashesLength) != 0)
        return false;
    label.assign(reinterpret_cast<const char *>(line.begin) + prefixLength,
                 length - prefixLength - kDashesLength);
    return true;
}

int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard base64 with padding; blanks anywhere are skipped.
bool decodeBase64(const unsigned char *p, const unsigned char *end, std::vector<unsigned char> &out)
{
    out.clear();
    out.reserve(static_cast<std::size_t>(end - p) * 3 / 4);
    unsigned long group = 0;
    int inGroup = 0;
    int padding = 0;
    for (; p < end; ++p) {
        if (isBlank(*p))
            continue;
        if (*p == '=') {
            // Padding ends the last group: one or two signs after two or
            // three digits.
            if (inGroup < 2 || inGroup + padding >= 4)
                return false;
            ++padding;
            continue;
        }
        const int value = base64Value(*p);
        if (value < 0 || padding > 0)
            return false;
        group = (group << 6) | static_cast<unsigned long>(value);
        if (++inGroup == 4) {
            out.push_back(static_cast<unsigned char>(group >> 16));
            out.push_back(static_cast<unsigned char>(group >> 8));
            out.push_back(static_cast<unsigned char>(group));
            group = 0;
            inGroup = 0;
        }
    }
    if (padding == 0)
        return inGroup == 0;
    if (inGroup + padding != 4)
        return false;
    if (inGroup == 2) {
        out.push_back(static_cast<unsigned char>(group >> 4));
    } else {
        out.push_back(static_cast<unsigned char>(group >> 10));
        out.push_back(static_cast<unsigned char>(group >> 2));
    }
    return true;
}

bool contains(const Line &line, const char *text)
{
    const std::size_t length = std::strlen(text);
    for (const unsigned char *p = line.begin; p + length <= line.end; ++p) {
        if (std::memcmp(p, text, length) == 0)
            return true;
    }
    return false;
}

} // namespace

PemScanner::PemScanner(const unsigned char *data, std::size_t size) : data_(data), size_(data ? size : 0) {}

bool PemScanner::next(PemBlock &block)
{
    const unsigned char *limit = data_ + size_;
    while (pos_ < size_) {
        const Line begin = lineAt(data_ + pos_, limit);
        pos_ = static_cast<std::size_t>(begin.next - data_);
        if (!startsWith(begin, kBegin, kBeginLength) || !labelOf(begin, kBeginLength, block.label))
            continue;
        // Look for this block's END line; another BEGIN or END line first
        // means that this block is broken, and the scan resumes at the line
        // after its BEGIN.
        for (const unsigned char *p = begin.next; p < limit;) {
            const Line line = lineAt(p, limit);
            if (startsWith(line, kBegin, kBeginLength))
                break;
            if (startsWith(line, kEnd, kEndLength)) {
                std::string endLabel;
                if (labelOf(line, kEndLength, endLabel) && endLabel == block.label) {
                    block.body = begin.next;
                    block.bodySize = static_cast<std::size_t>(line.begin - begin.next);
                    pos_ = static_cast<std::size_t>(line.next - data_);
                    return true;
                }
                break;
            }
            p = line.next;
        }
    }
    return false;
}

bool decodePemBody(const PemBlock &block, std::vector<unsigned char> &bytes, bool &encrypted)
{
    encrypted = false;
    const unsigned char *p = block.body;
    const unsigned char *end = block.body + block.bodySize;
    const Line first = lineAt(p, end);
    if (contains(first, ":")) {
        // Header lines, each "Name: value" or a continuation, end at an
        // empty line.
        bool sawEmpty = false;
        while (p < end) {
            const Line line = lineAt(p, end);
            p = line.next;
            if (line.begin == line.end) {
                sawEmpty = true;
                break;
            }
            if (startsWith(line, "Proc-Type:", 10) && contains(line, "ENCRYPTED"))
                encrypted = true;
        }
        if (!sawEmpty)
            return false;
    }
    return decodeBase64(p, end, bytes);
}

bool containsPemBegin(const unsigned char *data, std::size_t size)
{
    if (!data || size < kBeginLength)
        return false;
    const unsigned char *p = data;
    const unsigned char *limit = data + size - kBeginLength + 1;
    while (p < limit) {
        const void *dash = std::memchr(p, '-', static_cast<std::size_t>(limit - p));
        if (!dash)
            return false;
        p = static_cast<const unsigned char *>(dash);
        if (std::memcmp(p, kBegin, kBeginLength) == 0)
            return true;
        ++p;
    }
    return false;
}

} // namespace varnel
