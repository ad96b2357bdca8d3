// SPDX-License-Identifier: Apache-2.0
// File names as the bytes they are, on POSIX systems.
#include "system/FileNames.h"

#include "Unicode.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace varnel {

namespace {

constexpr char16_t kEscapedByteBase = 0xDC00;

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
            core::unicode::appendUtf8(out, QChar::surrogateToUcs4(*c, c[1]));
            ++c;
        } else if (c->isSurrogate()) {
            // Not made by nameFromBytes; no byte stands for it.
            out += '?';
        } else {
            core::unicode::appendUtf8(out, unit);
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
        const std::size_t length = core::unicode::decodeUtf8(p, end, codePoint);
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
