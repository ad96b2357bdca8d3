// SPDX-License-Identifier: Apache-2.0
#include "WindowsDeviceNames.h"

#include <QtCore/QStringView>

namespace varnel {

namespace {

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QChar asciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
}

// Windows folds only the ASCII letters of device names.
bool equalsIgnoringAsciiCase(QStringView text, QStringView upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (asciiUpper(text[i]) != upper[i])
            return false;
    }
    return true;
}

// \\.\ with either slash. Files on a drive can be named through it
// (\\.\C:\keys\key.pem); every other name in it is a device, a pipe, a
// mailslot or a whole volume.
bool inDeviceNamespace(QStringView path)
{
    if (path.size() < 4 || !isSeparator(path[0]) || !isSeparator(path[1]) || path[2] != u'.'
        || !isSeparator(path[3]))
        return false;
    const QStringView rest = path.mid(4);
    const bool driveLetterPath = rest.size() >= 3 && isAsciiLetter(rest[0]) && rest[1] == u':'
        && isSeparator(rest[2]);
    return !driveLetterPath;
}

QStringView lastComponent(QStringView path)
{
    qsizetype start = path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':' ? 2 : 0;
    for (qsizetype i = start; i < path.size(); ++i) {
        if (isSeparator(path[i]))
            start = i + 1;
    }
    return path.mid(start);
}

bool isPortDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

bool isReservedDeviceName(QStringView component)
{
    // Windows compares the part before the first dot or colon, without its
    // trailing spaces. (Windows 11 keeps extensions but drops trailing dots
    // and spaces; every name it takes for a device is caught here too.)
    qsizetype end = 0;
    while (end < component.size() && component[end] != u'.' && component[end] != u':')
        ++end;
    while (end > 0 && component[end - 1] == u' ')
        --end;
    const QStringView base = component.left(end);

    for (const char16_t *name : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
        if (equalsIgnoringAsciiCase(base, QStringView(name)))
            return true;
    }
    return base.size() == 4
        && (equalsIgnoringAsciiCase(base.left(3), u"COM") || equalsIgnoringAsciiCase(base.left(3), u"LPT"))
        && isPortDigit(base[3]);
}

} // namespace

bool namesWindowsDevice(const QString &path)
{
    const QStringView view(path);
    return inDeviceNamespace(view) || isReservedDeviceName(lastComponent(view));
}

} // namespace varnel
