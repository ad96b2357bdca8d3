// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_FILE_NAMES_H
#define VARNEL_KEYHASH_FILE_NAMES_H

// File names between Qt's text and the bytes of the file system and of
// output lines, and the one way in which the tool tells what a name is.
// FileNamesPosix.cpp and FileNamesWindows.cpp hold the two systems' ways.
//
// On Windows names are UTF-16 and written as UTF-8; every test of a name
// goes through the same UTF-16 name as the tool's opening, so that a name
// means one file (Windows drops trailing spaces and dots of a name; so does
// each of these). Elsewhere a name is the bytes it was given as, whatever
// the locale, so it opens and goes out as it came in: its bytes are read as
// UTF-8, and each byte that is not part of a valid UTF-8 sequence becomes a
// lone surrogate U+DC80..U+DCFF (a "surrogate escape"), which turns back into
// that byte. Such names must not reach Qt's own file classes, which would
// encode them with the locale.

#include "NativePath.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <string>

namespace varnel {

// The bytes of `name`: the file system's name on POSIX systems, UTF-8 on
// Windows.
std::string nameBytes(const QString &name);
// The reverse of nameBytes; lossless on POSIX systems.
QString nameFromBytes(const std::string &bytes);

// The name as the system (and the core's key-file opening) takes it: the
// bytes of the name on POSIX systems, its UTF-16 text on Windows, the same
// text that every other test and replacement of a name uses. False when it
// holds a zero character, which names no file.
bool nativePathOf(const QString &name, core::NativePath &path);

// The program's arguments, its name first, exactly as they were given: on
// Windows from the UTF-16 command line, elsewhere from `argv` through
// nameFromBytes.
QStringList commandLineArguments(int argc, char **argv);

// True when `name` exists (following symbolic links).
bool fileExists(const QString &name);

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

// The identity of the file `name` names (following symbolic links); not
// known when there is none. Nothing is opened that is not a file: on
// Windows a device name is not asked about.
FileIdentity fileIdentity(const QString &name);

// On Windows no shell expands wildcards. As MinGW's run time does for
// narrow arguments, an argument with `*` or `?` that names no file as it
// stands becomes the names in its folder that match it (hidden and system
// files included), sorted; one that matches nothing stays as it is.
// Elsewhere the shell has expanded them, and the arguments stay.
QStringList expandWildcards(const QStringList &arguments);

} // namespace varnel

#endif
