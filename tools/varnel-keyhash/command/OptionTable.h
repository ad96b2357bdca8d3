// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OPTION_TABLE_H
#define VARNEL_KEYHASH_OPTION_TABLE_H

// The tool's options, each described once. Parsing, the usage errors,
// --help, the shell completion and the test that holds docs/tool.md to the
// tool all read this table (the output forms have their own:
// output/OutputForms.h).

#include <cstddef>

namespace varnel {

enum class OptionId {
    Check,
    Quiet,
    Status,
    Strict,
    Warn,
    IgnoreMissing,
    Expect,
    Block,
    Format,
    Raw,
    Name,
    All,
    SkipUnhashable,
    Zero,
    Output,
    Jobs,
    Version,
    Help
};

// Where an option means something.
enum class OptionMode {
    Any,   // every mode
    Check, // only with --check ("is meaningful only with --check")
    Hash   // hash mode and --expect ("does not go with --check")
};

struct OptionSpec {
    OptionId id;
    const char *longName;  // without the dashes
    char shortName;        // 0: none
    const char *valueName; // nullptr: the option takes no value
    OptionMode mode;
    bool withExpect;       // may be given together with --expect
    const char *help;      // one sentence or a few; --help wraps it
};

struct OptionTable {
    const OptionSpec *begin() const { return options; }
    const OptionSpec *end() const { return options + size; }
    const OptionSpec *options;
    std::size_t size;
};

// In the order in which --help lists them.
OptionTable options();

// The entry of `id`; every id has one.
const OptionSpec &option(OptionId id);

} // namespace varnel

#endif
