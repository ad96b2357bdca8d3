// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_UNREAD_FORMS_H
#define VARNEL_KEYHASH_UNREAD_FORMS_H

// What a form that is not read is, and for the forms that hold an RSA key
// the command that writes it in a form that is read: one table, with the
// text for each system's shells. On POSIX systems a command names the input
// file (shell-quoted when needed; for standard input, `file` empty, it reads
// its own standard input); on Windows, where cmd.exe and PowerShell quote
// names differently (cmd.exe runs what follows an & in a name), it says FILE
// and the message says what FILE is, and no command reads a file's text
// from a pipe, since Windows has no /dev/stdin.

#include "reading/KeyReadResult.h"

#include <string>
#include <vector>

namespace varnel {

std::string unreadFormMessage(UnreadForm form, const std::string &file);

// For --help: the forms not read ("PKCS #12 files", ...), and their
// commands, a line each, indented by two spaces.
std::vector<std::string> unreadFormsHelp();
std::string suggestedCommandsHelp();

} // namespace varnel

#endif
