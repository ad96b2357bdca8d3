// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_INPUT_FILE_H
#define VARNEL_KEYHASH_INPUT_FILE_H

// An input read piece by piece, for check files, which are read as a stream
// of lines: standard input for "-", otherwise a regular file opened as key
// files are (KeyHasher.h's readInput): without blocking on what is not a
// regular file (a FIFO without a writer, a device), not inherited by child
// processes, by the bytes of its name on POSIX systems and its UTF-16 name on
// Windows. One file per system: InputFilePosix.cpp, InputFileWindows.cpp.

#include <QtCore/QString>

#include <cstddef>
#include <string>

namespace varnel {

// Why an input gave no bytes.
struct InputError {
    enum Kind { None, CannotOpen, CannotRead, Directory, NotRegularFile, TooLarge };
    Kind kind = None;
    std::string systemReason;  // for CannotOpen and CannotRead (strerror)

    explicit operator bool() const { return kind != None; }
    // In words: "cannot be opened: No such file or directory", "is a
    // directory", "not a regular file", or `tooLarge` for TooLarge.
    std::string describe(const std::string &tooLarge) const;
};

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile();

    // Opens `name`; a regular file larger than `limit` is refused.
    InputError open(const QString &name, std::size_t limit);

    // Reads at most `size` bytes into `buffer`: how many, 0 at the end, or -1
    // with `error` set.
    long read(unsigned char *buffer, std::size_t size, InputError &error);

private:
    int fd_ = -1;
    bool owned_ = false;
};

} // namespace varnel

#endif
