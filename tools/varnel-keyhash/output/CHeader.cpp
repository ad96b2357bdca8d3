// SPDX-License-Identifier: Apache-2.0
#include "output/CHeader.h"

#include "hashing/KeyOutcome.h"
#include "system/NameEscaping.h"

#include <algorithm>
#include <iterator>

namespace varnel {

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
