// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_CONSOLE_H
#define VARNEL_KEYHASH_CONSOLE_H

// Text for standard output and standard error. Files and pipes get UTF-8
// bytes with LF line ends on every system; a Windows console gets wide
// characters, so that every name shows as it is whatever the code page
// (ConsoleWindows.cpp; elsewhere Console.cpp writes the bytes).

#include <cstdio>
#include <string>

namespace varnel {

// True when `stream` is a Windows console.
bool isConsole(std::FILE *stream);

// Writes UTF-8 `text` to `stream`: to a console as wide characters, to
// anything else as it is. False when it was not all written.
bool writeText(std::FILE *stream, const std::string &text);

// One line on standard error: "varnel-keyhash: " `message` and a newline.
void reportError(const std::string &message);

// "varnel-keyhash: out of memory" on standard error, without allocating.
void reportOutOfMemory();

} // namespace varnel

#endif
