// SPDX-License-Identifier: Apache-2.0
// The replacing file on Windows: made, tested and renamed through the one
// UTF-16 name of FileNames.h, as every other file of the tool.
#include "system/ReplacingFile.h"

#include "WindowsDeviceNames.h"

#include <windows.h>

#include <cstdio>

namespace varnel {

namespace {

constexpr char kNotARegularFile[] =
    "not a regular file, which is all -o replaces (redirect standard output to a pipe or device)";

// The temporary file that Ctrl+C or a closed console must remove. It is
// opened with FILE_SHARE_DELETE, so that it can be deleted while open.
wchar_t pendingName[32768];
volatile LONG armed = 0;

BOOL WINAPI onConsoleEvent(DWORD)
{
    removeTemporaryFile();
    return FALSE; // the default handler ends the tool
}

std::string systemMessage(DWORD error)
{
    char *text = nullptr;
    const DWORD size = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                        reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = size > 0 && text ? std::string(text, size) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

} // namespace

void removeTemporaryFile()
{
    if (::InterlockedExchange(&armed, 0))
        ::DeleteFileW(pendingName);
}

struct ReplacingFile::State {
    std::wstring target;
    std::wstring temporary; // empty when there is none
    HANDLE handle = INVALID_HANDLE_VALUE;

    void drop()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        if (!temporary.empty()) {
            ::InterlockedExchange(&armed, 0);
            ::DeleteFileW(temporary.c_str());
        }
        temporary.clear();
    }
};

ReplacingFile::ReplacingFile(const FileName &target) : state_(std::make_unique<State>())
{
    state_->target = target;
}

ReplacingFile::~ReplacingFile()
{
    state_->drop();
}

bool ReplacingFile::open(std::string &why)
{
    State &s = *state_;
    if (core::namesWindowsDevice(std::wstring_view(s.target))) {
        why = kNotARegularFile;
        return false;
    }
    const DWORD existing = ::GetFileAttributesW(s.target.c_str());
    // What the new file keeps of the one it replaces.
    DWORD kept = FILE_ATTRIBUTE_NORMAL;
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (existing & FILE_ATTRIBUTE_DIRECTORY) {
            why = "is a directory";
            return false;
        }
        if (existing & FILE_ATTRIBUTE_READONLY) {
            why = systemMessage(ERROR_ACCESS_DENIED);
            return false;
        }
        kept = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                           | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept == 0)
            kept = FILE_ATTRIBUTE_NORMAL;
    }
    if (!::SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        // Without it only Ctrl+C leaves the temporary file behind.
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L".%06lx",
                      static_cast<unsigned long>((::GetTickCount() * 2654435761u + ::GetCurrentProcessId() * 40503u
                                                  + attempt * 977u) & 0xFFFFFF));
        const std::wstring name = s.target + suffix;
        if (name.size() + 1 > sizeof pendingName / sizeof pendingName[0]) {
            why = systemMessage(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        ::InterlockedExchange(&armed, 0);
        std::copy(name.begin(), name.end(), pendingName);
        pendingName[name.size()] = L'\0';
        s.handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, kept, nullptr);
        if (s.handle != INVALID_HANDLE_VALUE) {
            s.temporary = name;
            ::InterlockedExchange(&armed, 1);
            return true;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    why = systemMessage(::GetLastError());
    return false;
}

bool ReplacingFile::write(const unsigned char *data, std::size_t size, std::string &why)
{
    while (size > 0) {
        const DWORD chunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(state_->handle, data, chunk, &written, nullptr) || written == 0) {
            why = systemMessage(written == 0 && ::GetLastError() == 0 ? ERROR_DISK_FULL : ::GetLastError());
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool ReplacingFile::commit(std::string &why)
{
    State &s = *state_;
    const bool flushed = ::FlushFileBuffers(s.handle) != 0;
    const DWORD flushError = ::GetLastError();
    const bool closed = ::CloseHandle(s.handle) != 0;
    const DWORD closeError = ::GetLastError();
    s.handle = INVALID_HANDLE_VALUE;
    if (!flushed || !closed) {
        why = systemMessage(!flushed ? flushError : closeError);
        s.drop();
        return false;
    }
    if (!::MoveFileExW(s.temporary.c_str(), s.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = systemMessage(::GetLastError());
        s.drop();
        return false;
    }
    ::InterlockedExchange(&armed, 0);
    s.temporary.clear();
    return true;
}

void ReplacingFile::cancel()
{
    state_->drop();
}

} // namespace varnel
