// SPDX-License-Identifier: Apache-2.0
#include "P11Kit.h"

#include <cstdlib>
#include <memory>

#include <dlfcn.h>

namespace varnel {
namespace token {
namespace {

// Opens p11-kit at run time and fills one process-wide table with the addresses of its functions.
// loadP11Kit() runs load() on its first call and hands out the same result from then on, a failure
// included, so a caller must check that kit is not null before using it.
constexpr char kLibrary[] = "libp11-kit.so.0";

P11KitLoad load()
{
    // Static because result.kit points to it after load() has returned.
    static P11Kit kit;
    P11KitLoad result;
    // Never closed: the modules that p11-kit loads, and threads still
    // waiting on them (BoundedCall.h), live as long as the process.
    void *library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = ::dlerror();
        result.problem = std::string("p11-kit cannot be loaded (") + (why ? why : kLibrary) + ")";
        return result;
    }
#define VARNEL_P11_KIT_LOOKUP(name)                                                        \
    kit.name = reinterpret_cast<decltype(kit.name)>(::dlsym(library, #name));               \
    if (!kit.name) {                                                                       \
        result.problem = std::string(kLibrary) + " has no " #name ": p11-kit is too old"; \
        return result;                                                                     \
    }
    // The first missing function ends the load with kit still null, so a half-filled table is not
    // handed out.
    VARNEL_P11_KIT_FUNCTIONS(VARNEL_P11_KIT_LOOKUP)
#undef VARNEL_P11_KIT_LOOKUP
    result.kit = &kit;
    return result;
}

} // namespace

const P11KitLoad &loadP11Kit()
{
    static const P11KitLoad loaded = load();
    return loaded;
}

std::string takeText(char *text)
{
    // The owner exists before the copy is made, so the text is freed even if the copy throws.
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? std::string(text) : std::string();
}

} // namespace token
} // namespace varnel
