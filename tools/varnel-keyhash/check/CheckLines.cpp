// SPDX-License-Identifier: Apache-2.0
#include "check/CheckLines.h"

#include "system/NameEscaping.h"

#include "KeyHashLayout.h"

#include <cctype>

namespace varnel {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool CheckLineParser::parse(const std::string &line, CheckLine &parsed)
{
    if (!zero_ && line.find('\0') != std::string::npos)
        return false;
    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const bool escaped = !zero_ && at < line.size() && line[at] == '\\';
    if (escaped)
        ++at;
    const std::size_t digitsStart = at;
    while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])))
        ++at;
    const std::size_t digits = at - digitsStart;
    if (digits != 2u * layout::kKeyHashSize && digits != 2u * layout::kBlockSize)
        return false;
    // The digits, a blank, and at least one byte of name.
    if (line.size() - at < 2 || !isBlank(line[at]))
        return false;
    ++at;
    const bool typed = line.size() - at > 1 && (line[at] == ' ' || line[at] == '*');
    if (!typed) {
        if (form_ == Form::Typed)
            return false;
        form_ = Form::Untyped;
    } else if (form_ != Form::Untyped) {
        form_ = Form::Typed;
        ++at;
    }
    const std::string name = line.substr(at);
    if (escaped) {
        if (!unescapeName(name, parsed.name))
            return false;
    } else {
        parsed.name = name;
    }
    parsed.expected = line.substr(digitsStart, digits);
    for (char &c : parsed.expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
}

bool isCommentOrEmpty(const std::string &line, bool zero)
{
    return line.empty() || (line[0] == '#' && line.find(zero ? '\n' : '\0') == std::string::npos);
}

} // namespace varnel
