// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_TEXT_LINES_H
#define VARNEL_CORE_TEXT_LINES_H

// Lines of a text in memory, for every reader of text in the project: key
// files handed to OpenSSL's PEM reader (ByteStream.h), and the tool's PEM
// scanner, its account of what the library reads and its check files.

#include <cstddef>
#include <string_view>

namespace varnel {
namespace core {

// One line: [begin, end) without its terminator, and where the line after it
// starts (the end of the text for the last one).
struct TextLine {
    const unsigned char *begin = nullptr;
    const unsigned char *end = nullptr;
    const unsigned char *next = nullptr;
    // A terminator ended the line, not the end of the text.
    bool terminated = false;

    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    bool empty() const { return begin == end; }
    bool startsWith(std::string_view text) const;
    bool contains(std::string_view text) const;
    // The line up to its first `c`, when it holds one.
    TextLine cutAt(unsigned char c) const;
    // The line without the bytes at its end for which `drop` holds.
    template <typename Drop>
    TextLine trimmed(Drop drop) const
    {
        TextLine line = *this;
        while (line.end > line.begin && drop(line.end[-1]))
            --line.end;
        return line;
    }
};

// The line that starts at `at`: up to the first `terminator` before `limit`,
// or up to `limit`.
TextLine lineAt(const unsigned char *at, const unsigned char *limit, unsigned char terminator = '\n');

// The bytes from `at` up to `limit` start with `text`.
bool startsWith(const unsigned char *at, const unsigned char *limit, std::string_view text);

} // namespace core
} // namespace varnel

#endif
