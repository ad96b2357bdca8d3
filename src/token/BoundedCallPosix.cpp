// SPDX-License-Identifier: Apache-2.0
#include "BoundedCall.h"

#include <dlfcn.h>

namespace varnel {
namespace token {

std::atomic<int> &threadsLeftBehind()
{
    static std::atomic<int> count{0};
    return count;
}

void keepThisModuleLoaded()
{
    // Opening the module again by its own file name, with RTLD_NODELETE,
    // marks it to stay; the handle is never closed.
    Dl_info info;
    if (::dladdr(reinterpret_cast<void *>(&keepThisModuleLoaded), &info) && info.dli_fname)
        ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace token
} // namespace varnel
