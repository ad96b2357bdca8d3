// SPDX-License-Identifier: Apache-2.0
#include "command/ArgumentParser.h"

#include "system/FileNames.h"

namespace varnel {
namespace {

std::string quoted(const QString &text)
{
    return "'" + nameBytes(text) + "'";
}

// The option that `name` (the text after "--", up to any "=") names: an
// exact long name, or the one long name that it begins. Sets `error` when
// there is none or more than one.
const OptionSpec *longOption(const QString &name, const QString &argument, const OptionTable &table,
                             std::string &error)
{
    std::vector<const OptionSpec *> candidates;
    for (const OptionSpec &entry : table) {
        const QString longName = QString::fromLatin1(entry.longName);
        if (longName == name)
            return &entry;
        if (!name.isEmpty() && longName.startsWith(name))
            candidates.push_back(&entry);
    }
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty()) {
        error = "unrecognized option " + quoted(argument);
    } else {
        error = "option " + quoted("--" + name) + " is ambiguous; possibilities:";
        for (const OptionSpec *entry : candidates)
            error += std::string(" '--") + entry->longName + "'";
    }
    return nullptr;
}

const OptionSpec *shortOption(QChar letter, const OptionTable &table)
{
    for (const OptionSpec &entry : table) {
        if (entry.shortName != 0 && letter == QLatin1Char(entry.shortName))
            return &entry;
    }
    return nullptr;
}

} // namespace

ParsedArguments parseArguments(const QStringList &arguments, const OptionTable &table)
{
    ParsedArguments parsed;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            for (++i; i < arguments.size(); ++i)
                parsed.operands << arguments[i];
            break;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            const int equals = argument.indexOf('=');
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const OptionSpec *entry = longOption(name, argument, table, parsed.error);
            if (!entry)
                return parsed;
            const QString spelled = QStringLiteral("--") + QString::fromLatin1(entry->longName);
            GivenOption given{entry->id, QString()};
            if (!entry->valueName) {
                if (equals >= 0) {
                    parsed.error = "option " + quoted(spelled) + " doesn't allow an argument";
                    return parsed;
                }
            } else if (equals >= 0) {
                given.value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                given.value = arguments[++i];
            } else {
                parsed.error = "option " + quoted(spelled) + " requires an argument";
                return parsed;
            }
            parsed.options.push_back(given);
            continue;
        }
        if (argument.size() < 2 || argument[0] != QLatin1Char('-')) {
            parsed.operands << argument;
            continue;
        }
        // One or more short options; one that takes a value takes the rest
        // of the argument, or the next argument.
        for (int at = 1; at < argument.size(); ++at) {
            const QChar letter = argument[at];
            const OptionSpec *entry = shortOption(letter, table);
            if (!entry) {
                parsed.error = "invalid option -- " + quoted(QString(letter));
                return parsed;
            }
            GivenOption given{entry->id, QString()};
            if (entry->valueName) {
                if (at + 1 < argument.size()) {
                    given.value = argument.mid(at + 1);
                } else if (i + 1 < arguments.size()) {
                    given.value = arguments[++i];
                } else {
                    parsed.error = "option requires an argument -- " + quoted(QString(letter));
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
