// SPDX-License-Identifier: Apache-2.0
#include "output/OutputForms.h"

#include "hashing/KeyOutcome.h"
#include "system/NameEscaping.h"

#include "Unicode.h"

#include <algorithm>
#include <iterator>

namespace varnel {

std::string sumLine(const std::string &hex, const std::string &name, bool zero)
{
    if (zero)
        return hex + "  " + name + '\0';
    if (needsEscaping(name))
        return "\\" + hex + "  " + escapeName(name) + "\n";
    return hex + "  " + name + "\n";
}

std::string cDefinition(const unsigned char *bytes, std::size_t size, const std::string &ident,
                        const std::string &keyName, const std::string &toolVersion)
{
    // The name is escaped so that it stays on the comment's line, and "*/"
    // in it cannot end the comment.
    std::string shownName = escapeName(keyName);
    for (std::size_t at = 0; (at = shownName.find("*/", at)) != std::string::npos;)
        shownName.replace(at, 2, "*\\/");
    std::string macro = ident;
    std::transform(macro.begin(), macro.end(), macro.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    const char *what = size == 16 ? "Key hash" : "Public key block";
    const std::string sizeText = std::to_string(size);
    // A header that any number of sources may include, each any number of
    // times: an include guard, and an array that is static, so that each
    // source has its own and none defines a name for the others.
    std::string out = "/* " + std::string(what) + " of " + shownName + ", written by varnel-keyhash "
                      + toolVersion + " */\n";
    out += "#ifndef " + macro + "_H\n#define " + macro + "_H\n\n";
    out += "#define " + macro + "_SIZE " + sizeText + "\n\n";
    out += "static const unsigned char " + ident + "[" + sizeText + "] = {";
    // Sixteen bytes fit one line; a block gets twelve bytes a line.
    const bool oneLine = size <= 16;
    for (std::size_t i = 0; i < size; ++i) {
        if (oneLine)
            out += ' ';
        else if (i % 12 == 0)
            out += "\n    ";
        else
            out += ' ';
        out += "0x" + hexDigits(bytes + i, 1);
        if (i + 1 < size)
            out += ',';
    }
    out += oneLine ? " };\n" : "\n};\n";
    out += "\n#endif\n";
    return out;
}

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

bool isCIdentifier(const std::string &ident)
{
    static const char *const keywords[] = {
        "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary",
        "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "auto", "bool",
        "break", "case", "char", "const", "constexpr", "continue", "default", "do", "double",
        "else", "enum", "extern", "false", "float", "for", "goto", "if", "inline", "int", "long",
        "nullptr", "register", "restrict", "return", "short", "signed", "sizeof", "static",
        "static_assert", "struct", "switch", "thread_local", "true", "typedef", "typeof",
        "typeof_unqual", "union", "unsigned", "void", "volatile", "while"};
    if (ident.empty() || (ident[0] >= '0' && ident[0] <= '9'))
        return false;
    const bool plain = std::all_of(ident.begin(), ident.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    return plain && std::find(std::begin(keywords), std::end(keywords), ident) == std::end(keywords);
}

} // namespace varnel
