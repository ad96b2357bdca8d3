// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_CHECK_FILE_LINES_H
#define VARNEL_KEYHASH_CHECK_FILE_LINES_H

// The lines of a check file, read through a buffer of bounded size, so that
// a list of any length is checked in little memory.
//
// Lines end in a line feed, or in a zero byte when asked for (-z) or when a
// zero byte comes within the first line's reach and no comment or empty line
// ends in a line feed before it (such lines were written with -z, which
// writes neither). A UTF-8 byte-order mark at the start of the file is read as
// nothing; a file that starts with a UTF-16 one is not read. A line longer
// than any check line can be is passed over.

#include "system/InputFile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnel {

class CheckFileLines {
public:
    // Longer lines name no file that can be opened.
    static constexpr std::size_t kMaxLine = 256u << 10;
    // More than this is no check file (it is a line per key).
    static constexpr std::size_t kMaxSize = 256u << 20;

    enum class Start { Text, Utf16LittleEndian, Utf16BigEndian, Failed };
    enum class Next { Line, TooLong, End, Failed };

    CheckFileLines(InputFile &file, bool zero);

    // Reads the start of the file: its byte-order mark and its line ends.
    Start start();
    // The next line, without its line end.
    Next next(std::string &line);

    bool zero() const { return zero_; }
    // For Failed: why, in words.
    std::string failure() const;

private:
    // Reads more bytes after those held; false at the end or on a failure.
    bool fill();
    const unsigned char *find(unsigned char end, std::size_t from) const;

    InputFile &file_;
    bool zero_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t total_ = 0;
    bool atEnd_ = false;
    ReadFailure error_;
};

} // namespace varnel

#endif
