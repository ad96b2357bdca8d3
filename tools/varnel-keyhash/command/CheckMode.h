// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_CHECK_MODE_H
#define VARNEL_KEYHASH_CHECK_MODE_H

#include "command/Options.h"

namespace varnel {

// --check: reads the FILEs' lines (CheckLines.h) and checks each named key;
// returns the exit status. With -o the report is written whenever the check
// ran, failed keys and all: it is the result.
int runCheckMode(const ToolOptions &options);

} // namespace varnel

#endif
