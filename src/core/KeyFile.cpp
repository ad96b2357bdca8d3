// SPDX-License-Identifier: Apache-2.0
// What every system shares of the key-file rules; KeyFilePosix.cpp and
// KeyFileWindows.cpp hold the opening itself.
#include "KeyFile.h"

#include <algorithm>

namespace varnel {
namespace core {
namespace {

// What a read asks for once the size that the open found is used up.
constexpr std::size_t kReadChunk = 16384;

} // namespace

Status statusOf(OpenRefusal refusal)
{
    switch (refusal) {
    case OpenRefusal::None:
        return Status::Written;
    case OpenRefusal::InvalidName:
    case OpenRefusal::CannotOpen:
        return Status::CannotOpen;
    case OpenRefusal::DeviceName:
    case OpenRefusal::Directory:
    case OpenRefusal::NotRegularFile:
        return Status::NotRegularFile;
    case OpenRefusal::TooLarge:
        return Status::TooLarge;
    }
    return Status::CannotOpen;
}

OpenedFile refusedOpen(OpenRefusal refusal, int error, unsigned long windowsError)
{
    OpenedFile file;
    file.refusal = refusal;
    file.error = error;
    file.windowsError = windowsError;
    return file;
}

OpenRefusal readAtMost(int fd, std::size_t limit, std::vector<unsigned char> &bytes, int &error,
                       std::size_t sizeHint)
{
    // First the size that the open found and one byte more, in one read: a
    // file that has not changed since gives all of its bytes and a short
    // count, and needs no second read to show its end. A file that grew, one
    // whose size says 0 (/proc) and a text-mode read that dropped carriage
    // returns go on in chunks until a read gives nothing.
    std::size_t want = sizeHint > 0 ? std::min(sizeHint, limit) + 1 : std::min(kReadChunk, limit + 1);
    const std::size_t start = bytes.size();
    for (;;) {
        if (bytes.size() - start > limit)
            return OpenRefusal::TooLarge;
        const std::size_t at = bytes.size();
        bytes.resize(at + want);
        const long got = readSome(fd, bytes.data() + at, want, error);
        if (got < 0) {
            bytes.resize(at);
            return OpenRefusal::CannotOpen;
        }
        bytes.resize(at + static_cast<std::size_t>(got));
        if (got == 0)
            return OpenRefusal::None;
        if (bytes.size() - start > limit)
            return OpenRefusal::TooLarge;
        if (at == start && sizeHint > 0 && static_cast<std::size_t>(got) < want
            && static_cast<std::size_t>(got) >= sizeHint)
            return OpenRefusal::None;
        want = std::min<std::size_t>(kReadChunk, limit - (bytes.size() - start) + 1);
    }
}

KeyFileContent readKeyFile(const NativePath &path, FileMode mode, std::size_t limit)
{
    KeyFileContent content;
    OpenedFile file = openKeyFile(path, mode, limit);
    if (file.refusal != OpenRefusal::None) {
        content.refusal = file.refusal;
        content.error = file.error;
        content.windowsError = file.windowsError;
        return content;
    }
    content.opened = true;
    // The size at open time is only a hint: the read itself is bounded.
    content.refusal = readAtMost(file.fd.get(), limit, content.bytes, content.error,
                                 static_cast<std::size_t>(file.size));
    if (content.refusal == OpenRefusal::CannotOpen)
        content.windowsError = lastWindowsError();  // the failed read's, before anything else is called
    if (content.refusal != OpenRefusal::None)
        content.bytes.clear();
    return content;
}

} // namespace core
} // namespace varnel
