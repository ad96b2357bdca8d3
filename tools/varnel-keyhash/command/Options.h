// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OPTIONS_H
#define VARNEL_KEYHASH_OPTIONS_H

// The command line: options and FILEs, read by the option table (see
// OptionTable.h) and the table of output forms (output/OutputForms.h), and
// the combinations that make no sense refused as usage errors.

#include "command/OptionTable.h"
#include "output/OutputForms.h"
#include "system/FileNames.h"

#include <string>
#include <vector>

namespace varnel {

struct ToolOptions {
    // Check mode and its options.
    bool check = false;
    bool quiet = false;
    bool status = false;
    bool strict = false;
    bool warn = false;
    bool ignoreMissing = false;
    // --expect: the one value the key of FILE must have, upper-case hex
    // digits without colons.
    std::string expected;

    // Hash mode.
    bool block = false;
    const FormSpec *form = outputForms().begin();
    std::string cName;
    bool all = false;
    bool skipUnhashable = false;

    bool zero = false;
    // The threads that read and hash (--jobs): every usable core by default.
    unsigned jobs = 1;
    FileName output;              // empty: standard output
    std::vector<FileName> files;  // never empty: "-" when none was given
};

struct CommandLine {
    enum Action { Run, Help, Version, UsageError } action = UsageError;
    ToolOptions options;
    std::string text; // the help text, or the usage error
};

// `arguments` includes the program name first.
CommandLine parseCommandLine(const std::vector<FileName> &arguments);

// The text of --help, built from the option and form tables.
std::string helpText();

} // namespace varnel

#endif
