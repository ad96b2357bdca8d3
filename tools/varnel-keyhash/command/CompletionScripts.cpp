// SPDX-License-Identifier: Apache-2.0
// Writes the shell completion of varnel-keyhash from the option and
// output-form tables, at build time, so that it cannot drift from the tool:
//
//   varnel-keyhash-completion bash|zsh OUTPUT

#include "command/OptionTable.h"
#include "output/OutputForms.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using varnel::OptionId;
using varnel::OptionSpec;

// Joins the form names with single blanks, in table order. The bash script hands the result to
// compgen -W and the zsh script puts it in a parenthesised list; both split it at blanks, so a
// form name must hold no blank and no quote.
std::string formNames()
{
    std::string names;
    for (const varnel::FormSpec &form : varnel::outputForms())
        names += (names.empty() ? "" : " ") + std::string(form.name);
    return names;
}

// The words that complete a value of `entry`: a file, a form, or nothing
// (a hash or an identifier is the user's).
enum class Value { None, File, Form };

// Goes by the option's id, not by the text of valueName. A new option that takes a file or a form
// needs its own case here, or its value is left without completion, as those of --jobs and
// --expect are.
Value valueOf(const OptionSpec &entry)
{
    if (!entry.valueName)
        return Value::None;
    if (entry.id == OptionId::Output)
        return Value::File;
    if (entry.id == OptionId::Format)
        return Value::Form;
    return Value::None;
}

// Sorts the spellings of the options into lists and pastes these into the script. One list holds
// every spelling, for a word that begins with a dash; the other three hold the options that take a
// value. Each of those three becomes the pattern of a case arm, and an arm without a pattern is a
// syntax error in bash, so each needs at least one option.
std::string bash()
{
    std::string words;
    std::string fileOptions;
    std::string formOptions;
    std::string otherValueOptions;
    for (const OptionSpec &entry : varnel::options()) {
        const std::string longName = std::string("--") + entry.longName;
        // A shortName of 0 must give an empty string here: appended as a character it would put a
        // zero byte into the script.
        const std::string shortName = entry.shortName ? std::string("-") + entry.shortName : std::string();
        words += (words.empty() ? "" : " ") + longName + (shortName.empty() ? "" : " " + shortName);
        if (!entry.valueName)
            continue;
        std::string &list = valueOf(entry) == Value::File   ? fileOptions
                            : valueOf(entry) == Value::Form ? formOptions
                                                           : otherValueOptions;
        // Spellings are joined as alternatives of a case pattern: --output adds "--output|-o", so
        // the arm matches whichever the user typed.
        list += (list.empty() ? "" : "|") + longName + (shortName.empty() ? "" : "|" + shortName);
    }
    // The script first finds the option whose value is being typed. Where = breaks words,
    // --format=c arrives as --format, = and c, so the option is two words back; right after the =
    // it is one word back and cur is emptied. File names are read with mapfile, one a line, so
    // that a name with blanks stays one candidate.
    return "# bash completion for varnel-keyhash. Made at build time from the tool's option table.\n"
           "_varnel_keyhash()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option\n"
           "    COMPREPLY=()\n"
           "    # --option=value comes as three words where '=' breaks words.\n"
           "    if [[ $cur == = ]]; then\n"
           "        option=$prev cur=\n"
           "    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then\n"
           "        option=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    elif [[ $cur == --*=* ]]; then\n"
           "        option=${cur%%=*} cur=${cur#*=}\n"
           "    else\n"
           "        option=$prev\n"
           "    fi\n"
           "    case $option in\n"
           "    " + formOptions + ")\n"
           "        COMPREPLY=($(compgen -W '" + formNames() + "' -- \"$cur\"))\n"
           "        return;;\n"
           "    " + fileOptions + ")\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "        return;;\n"
           "    " + otherValueOptions + ")\n"
           "        return;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    compopt -o filenames 2>/dev/null\n"
           "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "}\n"
           "complete -F _varnel_keyhash varnel-keyhash\n";
}

// The first sentence of `help`, inside single quotes and an _arguments
// description: no quote, bracket or colon left as it is.
std::string zshDescription(const char *help)
{
    std::string out;
    // A full stop ends the sentence when a blank or the end follows it and no other stop comes
    // before it. "Print this help and exit." loses its stop, while "11:3E:... form" runs on. The
    // test for c == help comes first so that c[-1] is not read before the start of the string.
    for (const char *c = help; *c && !(*c == '.' && (c[1] == ' ' || c[1] == '\0') && (c == help || c[-1] != '.')); ++c) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting opened again. The other special characters get a backslash for
        // _arguments: "--check: print" becomes "--check\: print".
        if (*c == '\'')
            out += "'\\''";
        else if (*c == '[' || *c == ']' || *c == ':' || *c == '\\')
            out += std::string("\\") + *c;
        else
            out += *c;
    }
    return out;
}

std::string zsh()
{
    std::string out = "#compdef varnel-keyhash\n"
                      "# zsh completion for varnel-keyhash. Made at build time from the tool's option table.\n"
                      "_arguments -s -S \\\n";
    for (const OptionSpec &entry : varnel::options()) {
        const std::string description = "[" + zshDescription(entry.help) + "]";
        std::string action;
        switch (valueOf(entry)) {
        case Value::File: action = ":file:_files"; break;
        case Value::Form: action = ":form:(" + formNames() + ")"; break;
        // A value that cannot be completed still shows its name as a hint: --jobs ends in ":N: ",
        // with a blank for the action.
        case Value::None: action = entry.valueName ? std::string(":") + entry.valueName + ": " : ""; break;
        }
        // The = after a long name and the + after a short one let zsh take the value in the same
        // word or in the next.
        const std::string longName = std::string("--") + entry.longName + (entry.valueName ? "=" : "");
        if (entry.shortName) {
            const std::string shortName = std::string("-") + entry.shortName + (entry.valueName ? "+" : "");
            // Gives '(-h --help)'{-h,--help}'[...]' for --help. The list in parentheses stops zsh
            // from offering one spelling after the other; the braces stand outside the quotes so
            // that the shell expands them into two specifications.
            out += "  '(-" + std::string(1, entry.shortName) + " --" + entry.longName + ")'{" + shortName + ","
                   + longName + "}'" + description + action + "' \\\n";
        } else {
            out += "  '" + longName + description + action + "' \\\n";
        }
    }
    // The last argument has no backslash after it, which ends the continued _arguments command.
    out += "  '*:file:_files'\n";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before the output is opened, since opening truncates it: a mistyped shell name
    // leaves an existing file as it was.
    if (argc != 3 || (std::strcmp(argv[1], "bash") != 0 && std::strcmp(argv[1], "zsh") != 0)) {
        std::fputs("usage: varnel-keyhash-completion bash|zsh OUTPUT\n", stderr);
        return 2;
    }
    // Binary mode keeps the line ends as LF on Windows too.
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << (std::strcmp(argv[1], "bash") == 0 ? bash() : zsh());
    // Closing flushes the buffer, so a write that fails this late still shows in the test below.
    file.close();
    if (!file) {
        std::fprintf(stderr, "varnel-keyhash-completion: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
