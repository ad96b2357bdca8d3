// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_MODULES_H
#define VARNEL_TOKEN_MODULES_H

// The PKCS #11 modules of one search: those that p11-kit has registered, or
// the one that the URI's module-path or module-name names; loaded and
// initialised for the search, finalised and released at its end.

#include "P11Kit.h"

#include <string>
#include <vector>

namespace varnel {
namespace token {

struct Module {
    CK_FUNCTION_LIST *functions = nullptr;
    std::string name; // p11-kit's name for it ("softhsm2"), or its file
    bool started = false;
};

class ModuleSet {
public:
    explicit ModuleSet(const P11Kit &kit) : kit_(kit) {}
    ~ModuleSet();
    ModuleSet(const ModuleSet &) = delete;
    ModuleSet &operator=(const ModuleSet &) = delete;

    // Loads and initialises the modules that `uri` asks for. Those that fail
    // are left out and named in failures().
    void load(P11KitUri *uri);

    // The modules that started.
    std::vector<const Module *> started() const;
    // Modules that failed to load or to start, with p11-kit's reason.
    const std::vector<std::string> &failures() const { return failures_; }
    // What was asked for: "the modules registered with p11-kit", "module
    // /path/x.so", "the registered module named x".
    const std::string &asked() const { return asked_; }
    // For a module-name that names no registered module: their names.
    const std::vector<std::string> &otherNames() const { return otherNames_; }

private:
    void loadRegistered(const char *wantedName);
    // Takes `functions` into the set (released with it), or releases it.
    void take(CK_FUNCTION_LIST *functions);
    void startAll();

    const P11Kit &kit_;
    std::vector<Module> modules_;
    std::vector<std::string> failures_;
    std::vector<std::string> otherNames_;
    std::string asked_;
};

} // namespace token
} // namespace varnel

#endif
