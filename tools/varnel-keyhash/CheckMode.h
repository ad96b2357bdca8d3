// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_CHECK_MODE_H
#define VARNEL_KEYHASH_CHECK_MODE_H

#include "Options.h"

#include <string>

namespace varnel {

// One line of a check file: the expected value and the name it is for.
struct CheckLine {
    std::string expected; // hex digits, upper case: a key hash or a block
    std::string name;     // unescaped
};

// Reads "HEX  NAME" (or "HEX *NAME"), with a leading backslash when the name
// is escaped; with `zero` the name is taken as it is. False when the line is
// not of that form. `line` has no line end (a CR before the LF is dropped
// before this).
bool parseCheckLine(const std::string &line, bool zero, CheckLine &parsed);

// --check: reads the FILEs' lines and checks each named key; returns the exit
// status.
int runCheckMode(const ToolOptions &options);

} // namespace varnel

#endif
