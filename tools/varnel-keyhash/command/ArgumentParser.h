// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_ARGUMENT_PARSER_H
#define VARNEL_KEYHASH_ARGUMENT_PARSER_H

// Splits the arguments into options and operands by the option table, with
// the conventions of GNU getopt_long: long options as --name=value or
// --name value, abbreviated to any unambiguous prefix; short ones as -o
// value or -ovalue, combined (-cw); options and operands in any order; "-"
// an operand; "--" ends the options. The messages are getopt's. Arguments
// are names as the system gave them (system/FileNames.h), and values and
// operands stay so: a FILE and the value of -o name files.

#include "command/OptionTable.h"
#include "system/FileNames.h"

#include <string>
#include <vector>

namespace varnel {

struct GivenOption {
    OptionId id;
    FileName value; // empty for an option without a value
};

struct ParsedArguments {
    std::vector<GivenOption> options; // in the order given
    std::vector<FileName> operands;
    std::string error; // empty when the arguments parse
};

// `arguments` without the program name.
ParsedArguments parseArguments(const std::vector<FileName> &arguments, const OptionTable &table);

} // namespace varnel

#endif
