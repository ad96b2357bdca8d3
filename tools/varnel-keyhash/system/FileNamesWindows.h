// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_FILE_NAMES_WINDOWS_H
#define VARNEL_KEYHASH_FILE_NAMES_WINDOWS_H

// The one UTF-16 form of a name that every Windows call of the tool takes,
// so that opening, existence tests and replacing agree on what it names.

#include <QtCore/QString>

#include <string>

namespace varnel {

std::wstring nativeName(const QString &name);

} // namespace varnel

#endif
