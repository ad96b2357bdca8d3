// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_ARGUMENT_PARSER_H
#define VARNEL_KEYHASH_ARGUMENT_PARSER_H

// Splits the arguments into options and operands by the option table, with
// the conventions of GNU getopt_long: long options as --name=value or
// --name value, abbreviated to any unambiguous prefix; short ones as -o
// value or -ovalue, combined (-cw); options and operands in any order; "-"
// an operand; "--" ends the options. The messages are getopt's.

#include "command/OptionTable.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>
#include <vector>

namespace varnel {

struct GivenOption {
    OptionId id;
    QString value; // empty for an option without a value
};

struct ParsedArguments {
    std::vector<GivenOption> options; // in the order given
    QStringList operands;
    std::string error; // empty when the arguments parse
};

// `arguments` without the program name.
ParsedArguments parseArguments(const QStringList &arguments, const OptionTable &table);

} // namespace varnel

#endif
