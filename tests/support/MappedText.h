// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_MAPPED_TEXT_H
#define VARNEL_TESTS_MAPPED_TEXT_H

// Gigabytes of text in memory at little cost, for buffers longer than an int
// (POSIX systems): a file of three 64 MiB chunks, mapped again and again, and
// a page after the last chunk that cannot be read.

#include <cstddef>
#include <string>

namespace testdata {

class MappedText {
public:
    static constexpr std::size_t kChunk = std::size_t(64) << 20;

    // Whole chunks up to `size` (rounded up, at least two): the first begins
    // with `head`, the last ends with `tail`, and every other byte is filler:
    // 'A', or with `lines` lines of 63 letters and a line feed.
    MappedText(std::size_t size, const std::string &head, const std::string &tail, bool lines);
    ~MappedText();
    MappedText(const MappedText &) = delete;
    MappedText &operator=(const MappedText &) = delete;

    // Null when the text could not be made; `problem` says why.
    const char *data() const { return data_; }
    const std::string &problem() const { return problem_; }

private:
    char *data_ = nullptr;
    void *area_ = nullptr;
    std::size_t mapped_ = 0;
    std::string problem_;
};

} // namespace testdata

#endif
