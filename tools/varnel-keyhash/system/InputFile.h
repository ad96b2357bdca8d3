// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_INPUT_FILE_H
#define VARNEL_KEYHASH_INPUT_FILE_H

// An input read piece by piece, for check files, which are read as a stream
// of lines, and for key files: standard input for "-", otherwise a regular
// file opened as the core opens key files (KeyFile.h: never waiting for a
// device, not inherited by child processes), or a FIFO or pipe
// (NamedPipes.h), in binary mode (standard input is put in binary mode at
// the tool's start).

#include "system/FileNames.h"
#include "system/ReadFailure.h"

#include "KeyFile.h"

#include <cstddef>
#include <vector>

namespace varnel {

class InputFile {
public:
    // Opens `name`; a regular file larger than `limit` is refused (the
    // reader bounds what it reads of others).
    ReadFailure open(const FileName &name, std::size_t limit);

    // Reads at most `size` bytes into `buffer`: how many, 0 at the end, or -1
    // with `failure` set.
    long read(unsigned char *buffer, std::size_t size, ReadFailure &failure);

    // The open input's descriptor.
    int descriptor() const { return fd_; }

private:
    core::Descriptor file_;
    int fd_ = -1;
};

// Reads a whole input into `bytes`: standard input for "-", otherwise a
// file as InputFile opens it, by the bytes of its name on POSIX systems and
// its UTF-16 name on Windows. At most `limit` bytes: a larger input is
// refused as TooLarge.
ReadFailure readInput(const FileName &name, std::size_t limit, std::vector<unsigned char> &bytes);

} // namespace varnel

#endif
