// SPDX-License-Identifier: Apache-2.0
// File names on Windows: UTF-16, from the UTF-16 command line, written as
// UTF-8.
#include "system/FileNames.h"

#include "Unicode.h"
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

bool isWild(const FileName &name)
{
    return name.find_first_of(L"*?") != FileName::npos;
}

// A narrow argument in the ANSI code page, as the C run time read it.
FileName fromCodePage(const char *text)
{
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return FileName();
    FileName wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

} // namespace

const FileName kStandardInputName = L"-";

std::string nameBytes(const FileName &name)
{
    std::string out;
    out.reserve(name.size());
    const auto *units = reinterpret_cast<const char16_t *>(name.data());
    for (std::size_t at = 0; at < name.size();) {
        char32_t codePoint = 0;
        const std::size_t used = core::unicode::decodeUtf16(units + at, name.size() - at, codePoint);
        if (used == 0) {
            out += '?';
            ++at;
            continue;
        }
        core::unicode::appendUtf8(out, codePoint);
        at += used;
    }
    return out;
}

FileName nameFromBytes(const std::string &bytes)
{
    FileName name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *end = p + bytes.size();
    while (p < end) {
        char32_t codePoint = 0;
        const std::size_t length = core::unicode::decodeUtf8(p, end, codePoint);
        if (length == 0) {
            name += L'\xFFFD';
            ++p;
            continue;
        }
        core::unicode::appendUtf16(name, codePoint);
        p += length;
    }
    return name;
}

std::vector<FileName> commandLineArguments(int argc, char **argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFree_> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<FileName> arguments;
    if (!wide) {
        // Not expected; the narrow arguments are better than none.
        for (int i = 0; i < argc; ++i)
            arguments.push_back(fromCodePage(argv[i]));
        return arguments;
    }
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(wide.get()[i]);
    return arguments;
}

bool fileExists(const FileName &name)
{
    return ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

NamedFile lookUp(const FileName &name, bool withIdentity)
{
    NamedFile found;
    found.exists = fileExists(name);
    if (found.exists && withIdentity)
        found.identity = fileIdentity(name);
    return found;
}

FileIdentity fileIdentity(const FileName &name)
{
    FileIdentity identity;
    // A device (a serial port, a pipe) is not opened to be told apart.
    if (core::namesWindowsDevice(std::wstring_view(name)))
        return identity;
    const HANDLE handle = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

std::vector<FileName> expandWildcards(const std::vector<FileName> &arguments)
{
    std::vector<FileName> expanded;
    for (const FileName &argument : arguments) {
        if (!isWild(argument) || argument == kStandardInputName || fileExists(argument)) {
            expanded.push_back(argument);
            continue;
        }
        const std::size_t slash = argument.find_last_of(L"/\\");
        const FileName folder = slash == FileName::npos ? FileName() : argument.substr(0, slash + 1);
        std::vector<FileName> matches;
        if (!isWild(folder)) {
            // The system matches the pattern, as for MinGW's own expansion,
            // and lists hidden and system files as well.
            WIN32_FIND_DATAW found;
            const FindHandle search(::FindFirstFileExW(argument.c_str(), FindExInfoBasic, &found,
                                                       FindExSearchNameMatch, nullptr, 0));
            if (search.handle != INVALID_HANDLE_VALUE) {
                do {
                    const FileName match = found.cFileName;
                    if (match != L"." && match != L"..")
                        matches.push_back(match);
                } while (::FindNextFileW(search.handle, &found));
            }
        }
        if (matches.empty()) {
            expanded.push_back(argument);
            continue;
        }
        // Without regard to case, as the system compares names.
        std::sort(matches.begin(), matches.end(), [](const FileName &a, const FileName &b) {
            return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                          static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
        });
        for (const FileName &match : matches)
            expanded.push_back(folder + match);
    }
    return expanded;
}

} // namespace varnel
