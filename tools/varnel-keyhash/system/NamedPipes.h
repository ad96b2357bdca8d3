// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_NAMED_PIPES_H
#define VARNEL_KEYHASH_NAMED_PIPES_H

// The tool reads a FIFO or a pipe that its user names (`-c <(...)`,
// /dev/stdin on a pipe, a FIFO made with mkfifo), as cat and sha256sum do:
// it waits for the writer. The core's rule for key files (KeyFile.h), which
// the library and the C interface keep for their hosts, refuses both, and
// every other kind of device stays refused here too. On POSIX systems alone
// (NamedPipesPosix.cpp): on Windows a named pipe is a device name
// (\\.\pipe\...), which the core refuses before anything is opened, and
// nothing else is one.

#include "KeyFile.h"

namespace varnel {

// Opens the FIFO or pipe at `path` for reading; NotRegularFile when it is
// neither. What is opened is checked again, and a device swapped in at the
// path meanwhile is never waited for.
core::OpenedFile openNamedPipe(const core::NativePath &path);

} // namespace varnel

#endif
