// SPDX-License-Identifier: Apache-2.0
// File names on Windows: UTF-16, from the UTF-16 command line, written as
// UTF-8.
#include "system/FileNames.h"
#include "system/FileNamesWindows.h"

#include "WindowsDeviceNames.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>

namespace varnel {
namespace {

struct LocalFree_ {
    void operator()(LPWSTR *p) const { ::LocalFree(p); }
};

// A directory search, closed when its owner goes.
struct FindHandle {
    explicit FindHandle(HANDLE h) : handle(h) {}
    ~FindHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::FindClose(handle);
    }
    FindHandle(const FindHandle &) = delete;
    FindHandle &operator=(const FindHandle &) = delete;
    HANDLE handle;
};

QString fromWide(const wchar_t *text)
{
    return QString::fromWCharArray(text);
}

} // namespace

std::wstring nativeName(const QString &name)
{
    return name.toStdWString();
}

bool nativePathOf(const QString &name, core::NativePath &path)
{
    path = nativeName(name);
    return path.find(L'\0') == std::wstring::npos;
}

std::string nameBytes(const QString &name)
{
    return name.toUtf8().toStdString();
}

QString nameFromBytes(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

QStringList commandLineArguments(int argc, char **argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFree_> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
    QStringList arguments;
    if (!wide) {
        // Not expected; the narrow arguments are better than none.
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return arguments;
    }
    for (int i = 0; i < count; ++i)
        arguments << fromWide(wide.get()[i]);
    return arguments;
}

bool fileExists(const QString &name)
{
    return ::GetFileAttributesW(nativeName(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileIdentity fileIdentity(const QString &name)
{
    FileIdentity identity;
    // A device (a serial port, a pipe) is not opened to be told apart.
    if (core::namesWindowsDevice(std::wstring_view(nativeName(name))))
        return identity;
    const HANDLE handle = ::CreateFileW(nativeName(name).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return identity;
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &information)) {
        identity.known = true;
        identity.device = information.dwVolumeSerialNumber;
        identity.file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    }
    ::CloseHandle(handle);
    return identity;
}

QStringList expandWildcards(const QStringList &arguments)
{
    QStringList expanded;
    for (const QString &argument : arguments) {
        const bool wild = argument.contains('*') || argument.contains('?');
        if (!wild || argument == "-" || fileExists(argument)) {
            expanded << argument;
            continue;
        }
        const auto slash = std::max(argument.lastIndexOf('/'), argument.lastIndexOf('\\'));
        const QString folder = argument.left(slash + 1);
        QStringList matches;
        if (!folder.contains('*') && !folder.contains('?')) {
            // The system matches the pattern, as for MinGW's own expansion,
            // and lists hidden and system files as well.
            WIN32_FIND_DATAW found;
            const FindHandle search(::FindFirstFileExW(nativeName(argument).c_str(), FindExInfoBasic, &found,
                                                       FindExSearchNameMatch, nullptr, 0));
            if (search.handle != INVALID_HANDLE_VALUE) {
                do {
                    const QString match = fromWide(found.cFileName);
                    if (match != "." && match != "..")
                        matches << match;
                } while (::FindNextFileW(search.handle, &found));
            }
        }
        if (matches.isEmpty()) {
            expanded << argument;
            continue;
        }
        std::sort(matches.begin(), matches.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        for (const QString &match : matches)
            expanded << folder + match;
    }
    return expanded;
}

} // namespace varnel
