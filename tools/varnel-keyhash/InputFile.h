// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_INPUT_FILE_H
#define VARNEL_KEYHASH_INPUT_FILE_H

// An input read piece by piece, for check files, which are read as a stream
// of lines: standard input for "-", otherwise a regular file opened as the
// core opens key files (KeyFile.h: never waiting for a FIFO or device, not
// inherited by child processes), in binary mode. The reads are the system's:
// InputFilePosix.cpp, InputFileWindows.cpp.

#include "KeyFile.h"
#include "KeyHasher.h"

#include <QtCore/QString>

#include <cstddef>

namespace varnel {

class InputFile {
public:
    // Opens `name`; a regular file larger than `limit` is refused.
    ReadFailure open(const QString &name, std::size_t limit);

    // Reads at most `size` bytes into `buffer`: how many, 0 at the end, or -1
    // with `failure` set.
    long read(unsigned char *buffer, std::size_t size, ReadFailure &failure);

private:
    // Standard input, in binary mode on Windows.
    static int standardInput();

    core::Descriptor file_;
    int fd_ = -1;
};

} // namespace varnel

#endif
