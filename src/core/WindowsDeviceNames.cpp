// SPDX-License-Identifier: Apache-2.0
#include "WindowsDeviceNames.h"

#include <cstddef>

namespace varnel {
namespace core {
namespace {

template <typename Char>
using View = std::basic_string_view<Char>;

template <typename Char>
bool isSeparator(Char c)
{
    return c == Char('\\') || c == Char('/');
}

template <typename Char>
bool isAsciiLetter(Char c)
{
    return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
}

template <typename Char>
char32_t asciiUpper(Char c)
{
    const auto unit = static_cast<char32_t>(c);
    return unit >= U'a' && unit <= U'z' ? unit - U'a' + U'A' : unit;
}

// Windows folds only the ASCII letters of device names.
template <typename Char>
bool equalsIgnoringAsciiCase(View<Char> text, std::u16string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiUpper(text[i]) != static_cast<char32_t>(upper[i]))
            return false;
    }
    return true;
}

template <typename Char>
bool isDriveLetterPath(View<Char> path)
{
    return path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == Char(':') && isSeparator(path[2]);
}

enum class Namespace { None, Device, Verbatim };

// \\.\ (the device namespace) or \\?\ (verbatim paths), with either slash.
template <typename Char>
Namespace namespaceOf(View<Char> path)
{
    if (path.size() < 4 || !isSeparator(path[0]) || !isSeparator(path[1]) || !isSeparator(path[3]))
        return Namespace::None;
    if (path[2] == Char('.'))
        return Namespace::Device;
    if (path[2] == Char('?'))
        return Namespace::Verbatim;
    return Namespace::None;
}

template <typename Char>
View<Char> lastComponent(View<Char> path)
{
    std::size_t start = path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == Char(':') ? 2 : 0;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (isSeparator(path[i]))
            start = i + 1;
    }
    return path.substr(start);
}

template <typename Char>
bool isPortDigit(Char c)
{
    const auto unit = static_cast<char32_t>(c);
    return (unit >= U'0' && unit <= U'9') || unit == U'\u00B9' || unit == U'\u00B2' || unit == U'\u00B3';
}

template <typename Char>
bool isReservedDeviceName(View<Char> component)
{
    // Windows compares the part before the first dot or colon, without its
    // trailing spaces. (Windows 11 keeps extensions but drops trailing dots
    // and spaces; every name it takes for a device is caught here too.)
    std::size_t end = 0;
    while (end < component.size() && component[end] != Char('.') && component[end] != Char(':'))
        ++end;
    while (end > 0 && component[end - 1] == Char(' '))
        --end;
    const View<Char> base = component.substr(0, end);

    for (const std::u16string_view name : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
        if (equalsIgnoringAsciiCase(base, name))
            return true;
    }
    return base.size() == 4
           && (equalsIgnoringAsciiCase(base.substr(0, 3), u"COM") || equalsIgnoringAsciiCase(base.substr(0, 3), u"LPT"))
           && isPortDigit(base[3]);
}

template <typename Char>
bool namesDevice(View<Char> path)
{
    const Namespace ns = namespaceOf(path);
    if (ns == Namespace::None)
        return isReservedDeviceName(lastComponent(path));
    const View<Char> rest = path.substr(4);
    if (ns == Namespace::Device)
        return !isDriveLetterPath(rest) || isReservedDeviceName(lastComponent(rest));
    // A verbatim path reaches the file system as it is: on a drive or a
    // share, a reserved name is an ordinary file name.
    const bool unc = rest.size() >= 4 && equalsIgnoringAsciiCase(rest.substr(0, 3), u"UNC") && isSeparator(rest[3]);
    return !isDriveLetterPath(rest) && !unc;
}

} // namespace

bool namesWindowsDevice(std::u16string_view path)
{
    return namesDevice(path);
}

bool namesWindowsDevice(std::wstring_view path)
{
    return namesDevice(path);
}

} // namespace core
} // namespace varnel
