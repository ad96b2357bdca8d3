// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_STANDARD_STREAMS_H
#define VARNEL_KEYHASH_STANDARD_STREAMS_H

// The standard streams as the tool finds them at its start: each one that
// is missing is put on the null device, so that no file the tool opens
// later takes its place (the output file would get the warnings); each is
// in binary mode on Windows, so that LF stays LF and raw bytes pass
// unchanged. StandardStreamsPosix.cpp and StandardStreamsWindows.cpp hold
// the two systems' ways.

#include "system/FileNames.h"

namespace varnel {

enum class StandardStream { Input = 0, Output = 1, Error = 2 };

// At the start of main, before anything opens a file.
void prepareStandardStreams();

// True when `stream` was missing (closed) when the tool started.
bool wasMissing(StandardStream stream);

// The identity of the file that `stream` is (see FileNames.h); not known
// for a missing stream or one that is no file.
FileIdentity standardStreamIdentity(StandardStream stream);

} // namespace varnel

#endif
