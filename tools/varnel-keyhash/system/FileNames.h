// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_FILE_NAMES_H
#define VARNEL_KEYHASH_FILE_NAMES_H

// File names as the tool takes them, and the one way in which it tells what
// a name is. FileNamesPosix.cpp and FileNamesWindows.cpp hold the two
// systems' ways.
//
// A name is what the system takes (core::NativePath): on POSIX systems the
// bytes it was given as, whatever the locale, so that it opens and goes out
// as it came in; on Windows its UTF-16 text, read from the UTF-16 command
// line, and every test of a name goes through that same text as the tool's
// opening, so that a name means one file (Windows drops trailing spaces and
// dots of a name; so does each of these). Output lines and messages carry a
// name's bytes: the name itself on POSIX systems, its UTF-8 on Windows.

#include "NativePath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

using FileName = core::NativePath;

// The name "-", which stands for standard input.
extern const FileName kStandardInputName;

// The bytes of `name` for output lines and messages: the name itself on
// POSIX systems; UTF-8 on Windows, with '?' for a lone surrogate, which no
// UTF-8 stands for.
std::string nameBytes(const FileName &name);
// The name that the bytes of a line stand for: the bytes themselves on POSIX
// systems; on Windows the UTF-16 of their UTF-8, with U+FFFD for each byte
// that is not part of valid UTF-8.
FileName nameFromBytes(const std::string &bytes);

// The program's arguments, its name first, exactly as they were given: on
// Windows from the UTF-16 command line, elsewhere `argv`'s bytes.
std::vector<FileName> commandLineArguments(int argc, char **argv);

// Which file a name stands for: the device and inode on POSIX systems, the
// volume serial number and file ID on Windows. Two names are one file when
// their identities are equal and known.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    bool sameFileAs(const FileIdentity &other) const
    {
        return known && other.known && device == other.device && file == other.file;
    }
};

// True when `name` exists (following symbolic links).
bool fileExists(const FileName &name);

// What a name stands for, from one look at the file system: whether it
// exists (following symbolic links) and, when asked for, its identity.
struct NamedFile {
    bool exists = false;
    FileIdentity identity;
};
NamedFile lookUp(const FileName &name, bool withIdentity);

// The identity of the file `name` names (following symbolic links); not
// known when there is none. Nothing is opened that is not a file: on
// Windows a device name is not asked about.
FileIdentity fileIdentity(const FileName &name);

// On Windows no shell expands wildcards. As MinGW's run time does for
// narrow arguments, an argument with `*` or `?` that names no file as it
// stands becomes the names in its folder that match it (hidden and system
// files included), sorted without regard to case; one that matches nothing
// stays as it is. Elsewhere the shell has expanded them, and the arguments
// stay.
std::vector<FileName> expandWildcards(const std::vector<FileName> &arguments);

} // namespace varnel

#endif
