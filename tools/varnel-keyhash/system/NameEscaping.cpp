// SPDX-License-Identifier: Apache-2.0
#include "system/NameEscaping.h"

#include <algorithm>
#include <cstring>

namespace varnel {

bool needsEscaping(const std::string &name)
{
    return name.find_first_of("\\\n\r") != std::string::npos;
}

std::string escapeName(const std::string &name)
{
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool unescapeName(const std::string &escaped, std::string &name)
{
    name.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name += escaped[i];
            continue;
        }
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\': name += '\\'; break;
        case 'n': name += '\n'; break;
        case 'r': name += '\r'; break;
        default: return false;
        }
    }
    return true;
}

namespace {

std::string shellQuoted(const std::string &name)
{
    // Plain characters go between single quotes; a newline or carriage
    // return becomes $'\n' or $'\r' outside them, a quote '\''.
    std::string out;
    bool open = false;
    auto setOpen = [&](bool wanted) {
        if (open != wanted) {
            out += '\'';
            open = wanted;
        }
    };
    for (const char c : name) {
        if (c == '\n' || c == '\r') {
            setOpen(false);
            out += c == '\n' ? "$'\\n'" : "$'\\r'";
        } else if (c == '\'') {
            setOpen(false);
            out += "\\'";
        } else {
            setOpen(true);
            out += c;
        }
    }
    setOpen(false);
    return out.empty() ? "''" : out;
}

} // namespace

std::string quotedName(const std::string &name)
{
    return needsEscaping(name) || name.empty() ? shellQuoted(name) : name;
}

std::string shellWord(const std::string &name)
{
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || (c != '\0' && std::strchr("@%+=:,./-_", c) != nullptr);
    });
    return plain ? name : shellQuoted(name);
}

} // namespace varnel
