// SPDX-License-Identifier: Apache-2.0
#include "check/CheckFileLines.h"

#include "TextLines.h"

#include <cstring>

namespace varnel {
namespace {

constexpr std::size_t kChunk = 64u << 10;

} // namespace

CheckFileLines::CheckFileLines(InputFile &file, bool zero) : file_(file), zero_(zero)
{
    buffer_.resize(kMaxLine + kChunk);
}

bool CheckFileLines::fill()
{
    if (atEnd_ || error_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t room = buffer_.size() - end_;
    if (room == 0)
        return false;
    const long got = file_.read(buffer_.data() + end_, room < kChunk ? room : kChunk, error_);
    if (got < 0)
        return false;
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    total_ += static_cast<std::size_t>(got);
    if (total_ > kMaxSize) {
        error_.refusal = core::OpenRefusal::TooLarge;
        error_.opened = true;
        return false;
    }
    return true;
}

const unsigned char *CheckFileLines::find(unsigned char end, std::size_t from) const
{
    const core::TextLine line = core::lineAt(buffer_.data() + from, buffer_.data() + end_, end);
    return line.terminated ? line.end : nullptr;
}

CheckFileLines::Start CheckFileLines::start()
{
    while (end_ < 3 && fill()) {
    }
    if (error_)
        return Start::Failed;
    const unsigned char *b = buffer_.data();
    if (end_ >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return Start::Utf16LittleEndian;
    if (end_ >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return Start::Utf16BigEndian;
    if (end_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        begin_ = 3;
    if (!zero_) {
        // A zero byte within the first line's reach marks lines written with
        // -z, whose names may hold line feeds; but -z writes no comments and
        // no empty lines, so one that ends in a line feed before it starts a
        // file of line-feed lines (the zero byte is inside a line of it).
        for (std::size_t searched = 0;;) {
            if (const unsigned char *zero = find('\0', begin_ + searched)) {
                const core::TextLine first = core::lineAt(b + begin_, zero);
                const bool commentOrEmpty = first.empty() || *first.begin == '#'
                                            || (first.size() == 1 && *first.begin == '\r');
                zero_ = !(first.terminated && commentOrEmpty);
                break;
            }
            searched = end_ - begin_;
            if (searched > kMaxLine || !fill())
                break;
        }
        if (error_)
            return Start::Failed;
    }
    return Start::Text;
}

CheckFileLines::Next CheckFileLines::next(std::string &line)
{
    const unsigned char end = zero_ ? '\0' : '\n';
    bool tooLong = false;
    // The bytes after begin_ that hold no line end.
    std::size_t searched = 0;
    for (;;) {
        if (const unsigned char *stop = find(end, begin_ + searched)) {
            const std::size_t at = static_cast<std::size_t>(stop - buffer_.data());
            tooLong = tooLong || at - begin_ > kMaxLine;
            if (!tooLong)
                line.assign(reinterpret_cast<const char *>(buffer_.data() + begin_), at - begin_);
            begin_ = at + 1;
            return tooLong ? Next::TooLong : Next::Line;
        }
        searched = end_ - begin_;
        if (searched > kMaxLine) {
            // Far longer than a check line: passed over up to its end.
            tooLong = true;
            begin_ = end_;
            searched = 0;
        }
        if (!fill()) {
            if (error_)
                return Next::Failed;
            if (tooLong)
                return Next::TooLong;
            if (begin_ == end_)
                return Next::End;
            if (end_ - begin_ > kMaxLine) {
                begin_ = end_;
                return Next::TooLong;
            }
            // The last line may lack its line end.
            line.assign(reinterpret_cast<const char *>(buffer_.data() + begin_), end_ - begin_);
            begin_ = end_;
            return Next::Line;
        }
    }
}

std::string CheckFileLines::failure() const
{
    return failureText(error_, kMaxSize, "check file");
}

} // namespace varnel
