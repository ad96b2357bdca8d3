// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_HASH_MODE_H
#define VARNEL_KEYHASH_HASH_MODE_H

#include "command/Options.h"

namespace varnel {

// Writes the key hash (or block) of each FILE in the chosen form; returns
// the exit status.
int runHashMode(const ToolOptions &options);

// --expect: whether the one FILE's key has the expected value.
int runExpectMode(const ToolOptions &options);

} // namespace varnel

#endif
