// SPDX-License-Identifier: Apache-2.0
// File names as the bytes they are, on POSIX systems.
#include "FileNames.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace varnel {

namespace {

constexpr char16_t kEscapedByteBase = 0xDC00;

// The length of the valid UTF-8 sequence at `p` (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when there is none.
std::size_t utf8Sequence(const unsigned char *p, const unsigned char *end, char32_t &codePoint)
{
    const unsigned char lead = p[0];
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string nameBytes(const QString &name)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(name.size()));
    for (const QChar *c = name.constData(), *end = c + name.size(); c < end; ++c) {
        const char16_t unit = c->unicode();
        if (unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
            out += static_cast<char>(unit - kEscapedByteBase);
        } else if (c->isHighSurrogate() && c + 1 < end && c[1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(*c, c[1]));
            ++c;
        } else if (c->isSurrogate()) {
            // Not made by nameFromBytes; no byte stands for it.
            out += '?';
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool nativePathOf(const QString &name, core::NativePath &path)
{
    path = nameBytes(name);
    return path.find('\0') == std::string::npos;
}

QString nameFromBytes(const std::string &bytes)
{
    QString name;
    name.reserve(static_cast<decltype(name.size())>(bytes.size()));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *end = p + bytes.size();
    while (p < end) {
        char32_t codePoint = 0;
        const std::size_t length = utf8Sequence(p, end, codePoint);
        if (length == 0) {
            name += QChar(static_cast<char16_t>(kEscapedByteBase + *p));
            ++p;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            name += QChar(QChar::highSurrogate(codePoint));
            name += QChar(QChar::lowSurrogate(codePoint));
        } else {
            name += QChar(static_cast<char16_t>(codePoint));
        }
        p += length;
    }
    return name;
}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << nameFromBytes(argv[i]);
    return arguments;
}

bool fileExists(const QString &name)
{
    struct stat status;
    return ::stat(nameBytes(name).c_str(), &status) == 0;
}
FileIdentity fileIdentity(const QString &name)
{
    FileIdentity identity;
    struct stat status;
    if (::stat(nameBytes(name).c_str(), &status) == 0) {
        identity.known = true;
        identity.device = static_cast<std::uint64_t>(status.st_dev);
        identity.file = static_cast<std::uint64_t>(status.st_ino);
    }
    return identity;
}

QStringList expandWildcards(const QStringList &arguments)
{
    return arguments;
}

} // namespace varnel
