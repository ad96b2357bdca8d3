// SPDX-License-Identifier: Apache-2.0
#include "command/ArgumentParser.h"

#include "Unicode.h"

namespace varnel {
namespace {

using NameChar = FileName::value_type;

std::string quoted(const FileName &text)
{
    return "'" + nameBytes(text) + "'";
}

// `text` begins with the ASCII `prefix`.
bool startsWith(const FileName &text, const char *prefix)
{
    std::size_t at = 0;
    for (; prefix[at] != '\0'; ++at) {
        if (at == text.size() || text[at] != NameChar(prefix[at]))
            return false;
    }
    return true;
}

// The option that `name` (the text after "--", up to any "=") names: an
// exact long name, or the one long name that it begins. Sets `error` when
// there is none or more than one.
const OptionSpec *longOption(const std::string &name, const FileName &argument, const OptionTable &table,
                             std::string &error)
{
    std::vector<const OptionSpec *> candidates;
    for (const OptionSpec &entry : table) {
        const std::string longName = entry.longName;
        if (longName == name)
            return &entry;
        if (!name.empty() && longName.compare(0, name.size(), name) == 0)
            candidates.push_back(&entry);
    }
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty()) {
        error = "unrecognized option " + quoted(argument);
    } else {
        error = "option '--" + name + "' is ambiguous; possibilities:";
        for (const OptionSpec *entry : candidates)
            error += std::string(" '--") + entry->longName + "'";
    }
    return nullptr;
}

const OptionSpec *shortOption(NameChar letter, const OptionTable &table)
{
    for (const OptionSpec &entry : table) {
        if (entry.shortName != 0 && letter == NameChar(entry.shortName))
            return &entry;
    }
    return nullptr;
}

// The character of `argument` at `at`, as getopt names it in a message: a
// whole UTF-8 sequence on POSIX systems, a UTF-16 unit on Windows.
FileName letterAt(const FileName &argument, std::size_t at)
{
#if defined(_WIN32)
    return argument.substr(at, 1);
#else
    char32_t codePoint = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(argument.data()) + at;
    const std::size_t length = core::unicode::decodeUtf8(p, p + (argument.size() - at), codePoint);
    return argument.substr(at, length > 0 ? length : 1);
#endif
}

} // namespace

ParsedArguments parseArguments(const std::vector<FileName> &arguments, const OptionTable &table)
{
    ParsedArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const FileName &argument = arguments[i];
        if (argument.size() == 2 && startsWith(argument, "--")) {
            for (++i; i < arguments.size(); ++i)
                parsed.operands.push_back(arguments[i]);
            break;
        }
        if (startsWith(argument, "--")) {
            const std::size_t equals = argument.find(NameChar('='));
            const std::string name = nameBytes(argument.substr(2, equals == FileName::npos ? FileName::npos : equals - 2));
            const OptionSpec *entry = longOption(name, argument, table, parsed.error);
            if (!entry)
                return parsed;
            const std::string spelled = std::string("'--") + entry->longName + "'";
            GivenOption given{entry->id, FileName()};
            if (!entry->valueName) {
                if (equals != FileName::npos) {
                    parsed.error = "option " + spelled + " doesn't allow an argument";
                    return parsed;
                }
            } else if (equals != FileName::npos) {
                given.value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                given.value = arguments[++i];
            } else {
                parsed.error = "option " + spelled + " requires an argument";
                return parsed;
            }
            parsed.options.push_back(given);
            continue;
        }
        if (argument.size() < 2 || argument[0] != NameChar('-')) {
            parsed.operands.push_back(argument);
            continue;
        }
        // One or more short options; one that takes a value takes the rest
        // of the argument, or the next argument.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const OptionSpec *entry = shortOption(argument[at], table);
            if (!entry) {
                parsed.error = "invalid option -- " + quoted(letterAt(argument, at));
                return parsed;
            }
            GivenOption given{entry->id, FileName()};
            if (entry->valueName) {
                if (at + 1 < argument.size()) {
                    given.value = argument.substr(at + 1);
                } else if (i + 1 < arguments.size()) {
                    given.value = arguments[++i];
                } else {
                    parsed.error = "option requires an argument -- " + quoted(letterAt(argument, at));
                    return parsed;
                }
                parsed.options.push_back(given);
                break;
            }
            parsed.options.push_back(given);
        }
    }
    return parsed;
}

} // namespace varnel
