// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_REPLACING_FILE_H
#define VARNEL_KEYHASH_REPLACING_FILE_H

// A file written under a temporary name in the folder of its target and
// renamed onto the target only when committed, so that the target is either
// the old file or the whole new one. The new file keeps what it can of the
// one it replaces: its mode and owner on POSIX systems (set-ID bits only
// while the owner stays), its hidden and system attributes on Windows. The
// temporary file goes on every way out: with its owner, when the tool is
// ended by SIGINT, SIGTERM or SIGHUP (Ctrl+C or a closed console on
// Windows), and through removeTemporaryFile(). ReplacingFilePosix.cpp and
// ReplacingFileWindows.cpp hold the two systems' ways; names are taken as
// FileNames.h says.

#include "system/FileNames.h"

#include <cstddef>
#include <memory>
#include <string>

namespace varnel {

class ReplacingFile {
public:
    explicit ReplacingFile(const FileName &target);
    ~ReplacingFile(); // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Each returns false with the reason in `why`.
    bool open(std::string &why);
    bool write(const unsigned char *data, std::size_t size, std::string &why);
    bool commit(std::string &why);
    // Drops what was written; the target stays as it was.
    void cancel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Removes the temporary file of the one open ReplacingFile, if there is
// one, doing only what may be done in a signal handler or on the way to
// abort().
void removeTemporaryFile();

} // namespace varnel

#endif
