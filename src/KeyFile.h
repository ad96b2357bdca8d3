#ifndef VARNEL_KEY_FILE_H
#define VARNEL_KEY_FILE_H

#include "OpenSslOwners.h"

#include <QtCore/QString>

namespace varnel {

// Opens the file at `path` for reading in text mode; null when it cannot be
// opened. A path that holds a zero character names no file.
FilePtr openKeyFile(const QString &path);

} // namespace varnel

#endif
