// SPDX-License-Identifier: Apache-2.0
// What every system shares of the key-file rules; KeyFilePosix.cpp and
// KeyFileWindows.cpp hold the opening itself.
#include "KeyFile.h"

namespace varnel {
namespace core {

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

OpenRefusal readAtMost(int fd, std::size_t limit, std::vector<unsigned char> &bytes, int &error)
{
    unsigned char chunk[16384];
    for (;;) {
        if (bytes.size() > limit)
            return OpenRefusal::TooLarge;
        const long got = readSome(fd, chunk, sizeof chunk, error);
        if (got == 0)
            return OpenRefusal::None;
        if (got < 0)
            return OpenRefusal::CannotOpen;
        if (static_cast<std::size_t>(got) > limit - bytes.size())
            return OpenRefusal::TooLarge;
        bytes.insert(bytes.end(), chunk, chunk + got);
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
    if (file.size > 0)
        content.bytes.reserve(static_cast<std::size_t>(file.size));
    content.refusal = readAtMost(file.fd.get(), limit, content.bytes, content.error);
    if (content.refusal == OpenRefusal::CannotOpen)
        content.windowsError = lastWindowsError();  // the failed read's, before anything else is called
    if (content.refusal != OpenRefusal::None)
        content.bytes.clear();
    return content;
}

} // namespace core
} // namespace varnel
