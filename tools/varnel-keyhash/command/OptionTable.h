// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OPTION_TABLE_H
#define VARNEL_KEYHASH_OPTION_TABLE_H

// The tool's options and output forms, each described once. Parsing, the
// usage errors, --help, the shell completion and the test that holds
// docs/tool.md to the tool all read these tables.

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

enum class OutputForm { Sum, Hex, C, Raw, Json };

struct FormSpec {
    const char *name; // as --format= takes it
    OutputForm form;
    bool oneKeyOnly;  // takes exactly one key (one FILE, no --all)
    bool zeroAllowed; // -z goes with it
    const char *help;
};

struct OptionTable {
    const OptionSpec *begin() const { return options; }
    const OptionSpec *end() const { return options + size; }
    const OptionSpec *options;
    std::size_t size;
};

struct FormTable {
    const FormSpec *begin() const { return forms; }
    const FormSpec *end() const { return forms + size; }
    const FormSpec *forms;
    std::size_t size;
};

// In the order in which --help lists them.
OptionTable options();
FormTable outputForms();

// The entry of `id`; every id has one.
const OptionSpec &option(OptionId id);
// The entry of `form`; every form has one.
const FormSpec &outputForm(OutputForm form);
// The entry named `name`, or nullptr.
const FormSpec *outputFormNamed(const char *name);

} // namespace varnel

#endif
