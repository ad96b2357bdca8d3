// SPDX-License-Identifier: Apache-2.0
#include "reading/PemScanner.h"

#include "PemMarkers.h"
#include "TextLines.h"

#include <cstring>

namespace varnel {
namespace {

using namespace core::pem;

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One line of the input without its line break and the blanks at its end.
core::TextLine lineAt(const unsigned char *p, const unsigned char *limit)
{
    return core::lineAt(p, limit).trimmed(isBlank);
}

// A line without the UTF-8 byte-order mark that Windows editors write in
// front of a file's first line (and that files joined with cat carry in
// front of later ones).
core::TextLine withoutByteOrderMark(core::TextLine line)
{
    if (line.startsWith("\xEF\xBB\xBF"))
        line.begin += 3;
    return line;
}

// The label of a "-----BEGIN LABEL-----" or "-----END LABEL-----" line whose
// prefix has `prefixLength` bytes; false when the line is not of that shape.
bool labelOf(const core::TextLine &line, std::size_t prefixLength, std::string &label)
{
    const std::size_t length = line.size();
    if (length < prefixLength + kDashesLength
        || std::memcmp(line.end - kDashesLength, kDashes, kDashesLength) != 0)
        return false;
    label.assign(reinterpret_cast<const char *>(line.begin) + prefixLength,
                 length - prefixLength - kDashesLength);
    return true;
}

// What each byte is in base64: its value, a blank, the padding sign, or
// none of these.
enum : unsigned char { kBlank = 64, kPad = 65, kInvalid = 255 };

struct Base64Table {
    unsigned char of[256];
    constexpr Base64Table() : of()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = kInvalid;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] = static_cast<unsigned char>(c - 'A');
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = static_cast<unsigned char>(c - 'a' + 26);
        for (int c = '0'; c <= '9'; ++c)
            of[c] = static_cast<unsigned char>(c - '0' + 52);
        of[int{'+'}] = 62;
        of[int{'/'}] = 63;
        of[int{' '}] = of[int{'\t'}] = of[int{'\r'}] = of[int{'\n'}] = kBlank;
        of[int{'='}] = kPad;
    }
};

constexpr Base64Table kBase64;

// Standard base64 with padding; blanks anywhere are skipped.
bool decodeBase64(const unsigned char *p, const unsigned char *end, std::vector<unsigned char> &out)
{
    out.resize(static_cast<std::size_t>(end - p) / 4 * 3 + 3);
    unsigned char *o = out.data();
    unsigned long group = 0;
    int inGroup = 0;
    for (; p < end; ++p) {
        const unsigned char value = kBase64.of[*p];
        if (value < 64) {
            group = (group << 6) | value;
            if (++inGroup == 4) {
                o[0] = static_cast<unsigned char>(group >> 16);
                o[1] = static_cast<unsigned char>(group >> 8);
                o[2] = static_cast<unsigned char>(group);
                o += 3;
                group = 0;
                inGroup = 0;
            }
        } else if (value != kBlank) {
            break;
        }
    }
    if (p < end) {
        // Padding ends the last group: "xx==" or "xxx=", then blanks only.
        if (kBase64.of[*p] != kPad || inGroup < 2)
            return false;
        int padding = 0;
        for (; p < end; ++p) {
            const unsigned char value = kBase64.of[*p];
            if (value == kPad)
                ++padding;
            else if (value != kBlank)
                return false;
        }
        if (inGroup + padding != 4)
            return false;
        if (inGroup == 2) {
            *o++ = static_cast<unsigned char>(group >> 4);
        } else {
            *o++ = static_cast<unsigned char>(group >> 10);
            *o++ = static_cast<unsigned char>(group >> 2);
        }
    } else if (inGroup != 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

} // namespace

PemScanner::PemScanner(const unsigned char *data, std::size_t size) : data_(data), size_(data ? size : 0) {}

bool PemScanner::next(PemBlock &block)
{
    const unsigned char *limit = data_ + size_;
    while (pos_ < size_) {
        const core::TextLine begin = withoutByteOrderMark(lineAt(data_ + pos_, limit));
        pos_ = static_cast<std::size_t>(begin.next - data_);
        if (!begin.startsWith(kBegin) || !labelOf(begin, kBeginLength, block.label))
            continue;
        // Look for this block's END line; another BEGIN or END line first
        // means that this block is broken, and the scan resumes at the line
        // after its BEGIN.
        for (const unsigned char *p = begin.next; p < limit;) {
            const core::TextLine line = lineAt(p, limit);
            if (withoutByteOrderMark(line).startsWith(kBegin))
                break;
            if (line.startsWith(kEnd)) {
                std::string endLabel;
                if (labelOf(line, kEndLength, endLabel) && endLabel == block.label) {
                    block.begin = begin.begin;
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
    const core::TextLine first = lineAt(p, end);
    if (first.contains(":")) {
        // Header lines, each "Name: value" or a continuation, end at an
        // empty line.
        bool sawEmpty = false;
        while (p < end) {
            const core::TextLine line = lineAt(p, end);
            p = line.next;
            if (line.empty()) {
                sawEmpty = true;
                break;
            }
            if (line.startsWith("Proc-Type:") && line.contains("ENCRYPTED"))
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
