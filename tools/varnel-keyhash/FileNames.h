// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_FILE_NAMES_H
#define VARNEL_KEYHASH_FILE_NAMES_H

// File names between Qt's text and the bytes of output lines. On Windows
// names are UTF-16 and written as UTF-8; elsewhere a name is the bytes it was
// given as, whatever the locale, so it goes out as it came in.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>

namespace varnel {

std::string nameBytes(const QString &name);
QString nameFromBytes(const std::string &bytes);

// On Windows no shell expands wildcards. As MinGW's run time does for
// narrow arguments, an argument with `*` or `?` that names no file as it
// stands becomes the names in its folder that match it, sorted; one that
// matches nothing stays as it is.
QStringList expandWildcards(const QStringList &arguments);

} // namespace varnel

#endif
