// SPDX-License-Identifier: Apache-2.0
#include "output/JsonLines.h"

#include "hashing/TokenKeys.h"

#include "Unicode.h"

namespace varnel {

namespace {

void appendUnitEscape(std::string &out, char32_t unit)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
}

// One character of a JSON string: the signs JSON escapes escaped, the rest
// as UTF-8.
void appendJsonCharacter(std::string &out, char32_t c)
{
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\t') {
        out += "\\t";
    } else if (c < 0x20) {
        appendUnitEscape(out, c);
    } else {
        core::unicode::appendUtf8(out, c);
    }
}

} // namespace

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = p + text.size();
    while (p < end) {
        char32_t c = 0;
        const std::size_t length = core::unicode::decodeUtf8(p, end, c);
        if (length == 0) {
            appendUnitEscape(out, 0xDC00 + *p++);
            continue;
        }
        appendJsonCharacter(out, c);
        p += length;
    }
    return out + "\"";
}

std::string jsonName(const FileName &name)
{
    // A URI as it is shown everywhere: without its pin-value.
    if (isTokenUri(name))
        return jsonString(displayedName(name));
#if defined(_WIN32)
    std::string out = "\"";
    const auto *units = reinterpret_cast<const char16_t *>(name.data());
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const std::size_t used = core::unicode::decodeUtf16(units + at, name.size() - at, c);
        if (used == 0) {
            appendUnitEscape(out, units[at++]);
            continue;
        }
        appendJsonCharacter(out, c);
        at += used;
    }
    return out + "\"";
#else
    return jsonString(name);
#endif
}

namespace {

// "{"name":NAME,"key":NUMBER" and the subject when there is one.
std::string jsonStart(const FileName &name, std::size_t number, const std::string &subject)
{
    std::string out = "{\"name\":" + jsonName(name) + ",\"key\":" + (number > 0 ? std::to_string(number) : "null");
    if (!subject.empty())
        out += ",\"subject\":" + jsonString(subject);
    return out;
}

} // namespace

std::string jsonKeyLine(const FileName &name, std::size_t number, const std::string &subject, bool block,
                        const std::string &hex)
{
    return jsonStart(name, number, subject) + ",\"" + (block ? "block" : "hash") + "\":\"" + hex + "\"}\n";
}

std::string jsonRefusalLine(const FileName &name, std::size_t number, const std::string &subject,
                            const char *reason, const std::string &message)
{
    return jsonStart(name, number, subject) + ",\"reason\":\"" + reason + "\",\"message\":"
           + jsonString(message) + "}\n";
}

} // namespace varnel
