// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEY_FILE_H
#define VARNEL_KEY_FILE_H

#include "OpenSslOwners.h"

#include <QtCore/QString>

namespace varnel {

// No key file is larger; the tool has the same limit.
constexpr long long kMaxKeyFileSize = 16LL << 20;

// What openKeyFile found at a path.
struct KeyFile {
    FilePtr stream;        // open for reading in text mode; null when there is none
    bool tooLarge = false; // a regular file over kMaxKeyFileSize bytes, left unread
};

// Opens the regular file at `path` for reading in text mode; child processes
// that the host starts meanwhile do not inherit it. Anything else gives no
// stream, as a file that cannot be opened does: a path that holds a zero
// character or is not valid UTF-16, a directory, FIFO, device or socket, and
// on Windows every name that Windows takes for a device (see
// WindowsDeviceNames.h). The path is checked before it is opened, and what was
// opened is checked again, so that nothing swapped in between is read. A FIFO
// or device is never waited for.
KeyFile openKeyFile(const QString &path);

} // namespace varnel

#endif
