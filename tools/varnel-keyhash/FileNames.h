// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_FILE_NAMES_H
#define VARNEL_KEYHASH_FILE_NAMES_H

// File names between Qt's text and the bytes of the file system and of
// output lines.
//
// On Windows names are UTF-16 and written as UTF-8. Elsewhere a name is the
// bytes it was given as, whatever the locale, so it opens and goes out as it
// came in: its bytes are read as UTF-8, and each byte that is not part of a
// valid UTF-8 sequence becomes a lone surrogate U+DC80..U+DCFF (a
// "surrogate escape"), which turns back into that byte. Such names must not
// reach Qt's own file classes, which would encode them with the locale.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>

namespace varnel {

// The bytes of `name`: the file system's name on POSIX systems, UTF-8 on
// Windows.
std::string nameBytes(const QString &name);
// The reverse of nameBytes; lossless on POSIX systems.
QString nameFromBytes(const std::string &bytes);

// The program's arguments, its name first: on Windows from the UTF-16
// command line (QCoreApplication must exist), elsewhere from `argv` through
// nameFromBytes.
QStringList commandLineArguments(int argc, char **argv);

// True when `name` exists (following symbolic links).
bool fileExists(const QString &name);

// On Windows no shell expands wildcards. As MinGW's run time does for
// narrow arguments, an argument with `*` or `?` that names no file as it
// stands becomes the names in its folder that match it, sorted; one that
// matches nothing stays as it is.
QStringList expandWildcards(const QStringList &arguments);

} // namespace varnel

#endif
