// SPDX-License-Identifier: Apache-2.0
// FIFOs and pipes on Windows: a named pipe is a device name (\\.\pipe\...),
// which the core refuses before anything is opened; nothing else is one.
#include "Pipes.h"

namespace varnel {

core::OpenedFile openNamedPipe(const core::NativePath &)
{
    return core::refusedOpen(core::OpenRefusal::NotRegularFile);
}

} // namespace varnel
