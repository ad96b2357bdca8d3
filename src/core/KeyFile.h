// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_KEY_FILE_H
#define VARNEL_CORE_KEY_FILE_H

// Opening and reading key files, for every reader of the project: only
// regular files, without waiting for anything that is not one, within a bound,
// and never for a child process of the host.

#include "Limits.h"
#include "NativePath.h"
#include "Status.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace varnel {
namespace core {

// An open file descriptor, closed unless released.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset();

private:
    int fd_ = -1;
};

// Why a path gave no open key file.
enum class OpenRefusal {
    None,
    InvalidName,    // not valid UTF-16 or UTF-8, or a zero character in it
    DeviceName,     // Windows takes the name for a device (WindowsDeviceNames.h)
    CannotOpen,     // the system refused: `error` says why
    Directory,
    NotRegularFile, // a FIFO, device or socket, or something else swapped in
    TooLarge        // over the bound, or grew past it while it was read
};

// The status that a refusal stands for.
Status statusOf(OpenRefusal refusal);

// How the bytes are read. Text is what the C library's "r" mode reads: on
// Windows a CR LF becomes LF and a Ctrl-Z ends the file; elsewhere the two are
// the same. libVarnel reads its key files as text, the C interface and the
// tool read their bytes (Binary).
enum class FileMode { Text, Binary };

struct OpenedFile {
    Descriptor fd;
    OpenRefusal refusal = OpenRefusal::None;
    int error = 0;         // errno for CannotOpen
    unsigned long windowsError = 0;  // on Windows, the system's own code for CannotOpen
    long long size = 0;    // at open time
};

// A file that was not opened, and why.
OpenedFile refusedOpen(OpenRefusal refusal, int error = 0, unsigned long windowsError = 0);

// On Windows GetLastError(): the code that the system call that failed last
// in this thread left; 0 on other systems.
unsigned long lastWindowsError();

// Opens the regular file at `path` read-only, close-on-exec (not inheritable
// on Windows). The path is checked before it is opened and what was opened is
// checked again, so nothing swapped in between is read; a FIFO or device is
// never waited for. Anything but a regular file gives a refusal, as does a
// file over `limit` bytes, which is not read.
OpenedFile openKeyFile(const NativePath &path, FileMode mode, std::size_t limit = kMaxKeyFileSize);

// Reads at most `size` bytes of `fd` into `buffer`, again when a signal
// interrupted the read: how many, 0 at the end, or -1 with `error` set.
long readSome(int fd, unsigned char *buffer, std::size_t size, int &error);

// Reads what is left of `fd` into `bytes` (appended), at most `limit` bytes in
// all: TooLarge when there is more (a file that grows while it is read, or
// one whose size says 0, as /proc files do), CannotOpen with `error` when a
// read fails. `sizeHint` is the size that the open found: a file of that size
// is read in one read.
OpenRefusal readAtMost(int fd, std::size_t limit, std::vector<unsigned char> &bytes, int &error,
                       std::size_t sizeHint = 0);

// Both: the whole content of a key file, or why there is none.
struct KeyFileContent {
    std::vector<unsigned char> bytes;  // empty unless refusal is None
    OpenRefusal refusal = OpenRefusal::None;
    int error = 0;
    unsigned long windowsError = 0;
    bool opened = false;  // the file was opened: a refusal came from its reading
};
KeyFileContent readKeyFile(const NativePath &path, FileMode mode, std::size_t limit = kMaxKeyFileSize);

} // namespace core
} // namespace varnel

#endif
