// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_CORES_H
#define VARNEL_KEYHASH_CORES_H

namespace varnel {

// The number of cores that this process may run on: those of its affinity
// (taskset, a container's CPU set), at least 1.
unsigned usableCores();

} // namespace varnel

#endif
