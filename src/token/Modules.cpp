// SPDX-License-Identifier: Apache-2.0
#include "Modules.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace varnel {
namespace token {
namespace {

// The name that RFC 7512's module-name gives a module file: without its
// folder, a "lib" in front and the ".so" suffix ("libsofthsm2.so" is
// "softhsm2").
std::string libraryName(const std::string &file)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
    std::string name = file.substr(file.find_last_of('/') + 1);
    // Cuts at the first ".so", so a version after it goes too: "libx.so.1" becomes "x".
    if (const std::size_t suffix = name.find(".so"); suffix != std::string::npos)
        name.erase(suffix);
    if (name.rfind("lib", 0) == 0)
        name.erase(0, 3);
    return name;
}

std::string reasonOf(const P11Kit &kit)
{
    const char *message = kit.p11_kit_message();
    return message && *message ? message : "p11-kit gives no reason";
}

} // namespace

// Undoes load(): a module is finalised only if its initialisation succeeded, and before its
// release, since its function list may not be used afterwards.
ModuleSet::~ModuleSet()
{
    for (const Module &module : modules_) {
        if (!module.functions)
            continue;
        if (module.started)
            kit_.p11_kit_module_finalize(module.functions);
        kit_.p11_kit_module_release(module.functions);
    }
}

// The pointers lead into modules_, so they hold only until the set is loaded again or destroyed.
std::vector<const Module *> ModuleSet::started() const
{
    std::vector<const Module *> list;
    for (const Module &module : modules_)
        if (module.started)
            list.push_back(&module);
    return list;
}

// If the list cannot grow, no entry exists for the destructor to release, so the module is
// released here before the exception goes on.
void ModuleSet::take(CK_FUNCTION_LIST *functions)
{
    try {
        modules_.push_back(Module{functions, {}, false});
    } catch (...) {
        kit_.p11_kit_module_release(functions);
        throw;
    }
}

// Settles what was asked for before anything can fail, so that asked() can serve in messages, then
// loads and starts. A failure of p11-kit goes to failures_ and does not throw.
void ModuleSet::load(P11KitUri *uri)
{
    if (const char *path = kit_.p11_kit_uri_get_module_path(uri)) {
        // module-path wins over module-name, as in p11-kit's own tools.
        asked_ = std::string("module ") + path;
        CK_FUNCTION_LIST *functions = kit_.p11_kit_module_load(path, 0);
        if (!functions) {
            failures_.push_back(asked_ + " cannot be loaded: " + reasonOf(kit_));
            return;
        }
        take(functions);
        modules_.back().name = path;
        startAll();
        return;
    }
    const char *name = kit_.p11_kit_uri_get_module_name(uri);
    asked_ = name ? std::string("the module registered with p11-kit as ") + name
                  : "the modules registered with p11-kit";
    loadRegistered(name);
    startAll();
}

void ModuleSet::loadRegistered(const char *wantedName)
{
    CK_FUNCTION_LIST **loaded = kit_.p11_kit_modules_load(nullptr, 0);
    if (!loaded) {
        failures_.push_back("p11-kit cannot load its registered modules: " + reasonOf(kit_));
        return;
    }
    // Frees the array alone; the modules it lists are released one by one, through the set.
    const std::unique_ptr<CK_FUNCTION_LIST *, decltype(&std::free)> list(loaded, &std::free);
    std::size_t count = 0;
    while (loaded[count])
        ++count;
    // Every module is the set's before anything else can fail, so that each
    // is released exactly once.
    try {
        // With the room reserved, the push_backs below need no new memory, so no module can be
        // lost halfway through the list.
        modules_.reserve(modules_.size() + count);
    } catch (...) {
        for (std::size_t i = 0; i < count; ++i)
            kit_.p11_kit_module_release(loaded[i]);
        throw;
    }
    for (std::size_t i = 0; i < count; ++i)
        modules_.push_back(Module{loaded[i], {}, false});

    for (Module &module : modules_) {
        const std::string file = takeText(kit_.p11_kit_module_get_filename(module.functions));
        module.name = takeText(kit_.p11_kit_module_get_name(module.functions));
        if (module.name.empty())
            module.name = file;
        // A wanted name may match p11-kit's name or the one made from the file name. Without a
        // wanted name all modules stay.
        if (wantedName && module.name != wantedName && libraryName(file) != wantedName) {
            otherNames_.push_back(module.name);
            kit_.p11_kit_module_release(module.functions);
            // Set to null at once, so that the destructor passes over this entry if a later step
            // of the loop throws.
            module.functions = nullptr;
        }
    }
    modules_.erase(std::remove_if(modules_.begin(), modules_.end(),
                                  [](const Module &module) { return !module.functions; }),
                   modules_.end());
}

// A module that fails to start stays in the set with started false: started() leaves it out, and
// the destructor releases it without finalising it. The others are still tried.
void ModuleSet::startAll()
{
    for (Module &module : modules_) {
        const CK_RV rv = kit_.p11_kit_module_initialize(module.functions);
        if (rv == CKR_OK)
            module.started = true;
        else
            failures_.push_back("module " + module.name + " does not start: " + kit_.p11_kit_strerror(rv));
    }
}

} // namespace token
} // namespace varnel
