// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OUTPUT_FORMS_H
#define VARNEL_KEYHASH_OUTPUT_FORMS_H

// The output forms, each one row of a table: its name for --format, its
// help, the writer of a key and, for a form that names refusals itself (JSON
// Lines), the writer of a refusal; hash mode calls the row of the chosen
// form. Parsing, --help, the shell completion, the test that holds
// docs/tool.md to the tool and the writers all read this table, so adding a
// form is one row and its writer.

#include "output/Output.h"
#include "system/FileNames.h"

#include "Status.h"

#include <cstddef>
#include <string>

namespace varnel {

// How the chosen form is written, from the options.
struct FormSettings {
    bool block = false;      // the public key block in place of the key hash
    bool zero = false;       // lines end in a zero byte; names as they are
    std::string cName;       // the array's name in the C form
};

// One key of a FILE as the forms write it.
struct KeyLine {
    const FileName &file;            // the FILE as given
    std::size_t number;              // the key's number in it, from 1
    const std::string &name;         // NAME, or NAME:K after the first key
    const std::string &subject;      // of the certificate that holds the key; empty for other keys
    const unsigned char *bytes;      // the key hash, or the block
    std::size_t size;
};

// Why a key, or a whole FILE, has no line.
struct RefusalLine {
    const FileName &file;
    std::size_t number;              // 0: the whole FILE
    const std::string &subject;
    core::Status status;             // its code is the JSON reason
    const std::string &message;      // as standard error shows it
};

struct FormSpec {
    const char *name;  // as --format= takes it
    const char *help;
    void (*writeKey)(Output &out, const KeyLine &key, const FormSettings &settings);
    // Null: a refusal is told on standard error alone.
    void (*writeRefusal)(Output &out, const RefusalLine &refusal);
    bool oneKeyOnly;   // takes exactly one key (one FILE, no --all)
    bool zeroAllowed;  // -z goes with it
    bool takesName;    // --name names what it defines
};

struct FormTable {
    const FormSpec *begin() const { return forms; }
    const FormSpec *end() const { return forms + size; }
    const FormSpec *forms;
    std::size_t size;
};

// In the order in which --help lists them; the first is the default.
FormTable outputForms();

// The entry named `name`, or nullptr.
const FormSpec *outputFormNamed(const std::string &name);

} // namespace varnel

#endif
