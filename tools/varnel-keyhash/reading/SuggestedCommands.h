// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_SUGGESTED_COMMANDS_H
#define VARNEL_KEYHASH_SUGGESTED_COMMANDS_H

// What a form that is not read is, and for the forms that hold an RSA key
// the command that writes it in a form that is read. The commands are for
// the system's shells: on POSIX systems they name the input file
// (shell-quoted when needed; for standard input, `file` empty, they read
// their own standard input); on Windows, where cmd.exe and PowerShell quote
// differently, they say FILE and the message says what FILE is
// (SuggestedCommandsPosix.cpp, SuggestedCommandsWindows.cpp).

#include "reading/KeyReadResult.h"

#include <string>

namespace varnel {

std::string unreadFormMessage(UnreadForm form, const std::string &file);

// The same commands for --help, a line each, indented by two spaces.
std::string suggestedCommandsHelp();

} // namespace varnel

#endif
