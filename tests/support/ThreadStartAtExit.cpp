// SPDX-License-Identifier: Apache-2.0
// Part of every Windows test program: when the program ends, it first waits
// until each of its other threads has started to run.
//
// When a process ends, Wine (8.0, 32-bit) ends its other threads; a thread
// that is still inside Wine's own start-up at that moment, before it has run
// any code of the program, makes the whole process die of a segmentation
// fault. GoogleTest creates such threads: on Windows, each thread that first
// uses one of GoogleTest's thread-local values (SCOPED_TRACE, a failed
// assertion) starts a watcher thread, and a short test often ends before its
// watcher has run. The crash then fails a test that had passed.
//
// A thread has started once the loader has called the program's TLS callback
// for it. The callback records the thread's id; at exit the program waits
// until every thread that the system lists for it has been recorded.
#include <windows.h>

#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace {

// The ids of the threads that have started and not yet ended; 0 is a free
// slot. Zero-initialized before any code runs, so the callback may use it for
// the first thread already.
constexpr std::size_t kSlots = 4096;
std::atomic<DWORD> startedThreads[kSlots];

void recordStart(DWORD id)
{
    for (std::atomic<DWORD> &slot : startedThreads) {
        DWORD expected = 0;
        if (slot.compare_exchange_strong(expected, id))
            return;
    }
}

void recordEnd(DWORD id)
{
    for (std::atomic<DWORD> &slot : startedThreads) {
        DWORD expected = id;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

bool hasStarted(DWORD id)
{
    for (const std::atomic<DWORD> &slot : startedThreads) {
        if (slot.load() == id)
            return true;
    }
    return false;
}

// Called for the first thread as the program starts (so exit() may come from
// any thread), then for each thread that starts or ends.
void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH)
        recordStart(GetCurrentThreadId());
    else if (reason == DLL_THREAD_DETACH)
        recordEnd(GetCurrentThreadId());
}

struct SnapshotCloser {
    void operator()(HANDLE handle) const
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using SnapshotPtr = std::unique_ptr<std::remove_pointer_t<HANDLE>, SnapshotCloser>;

// True unless the system lists a thread of this process, other than the
// calling one, that has not started yet. A thread that has ended is no longer
// recorded, and leaves the list soon.
bool otherThreadsHaveStarted()
{
    const SnapshotPtr snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE)
        return true;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self
            && !hasStarted(entry.th32ThreadID))
            return false;
    }
    return true;
}

// Runs from exit(), before ExitProcess ends the other threads. A thread that
// has not started after a minute is not waited for any longer.
void waitForStartingThreads()
{
    const ULONGLONG giveUpAt = GetTickCount64() + 60000;
    while (!otherThreadsHaveStarted() && GetTickCount64() < giveUpAt)
        Sleep(1);
}

[[maybe_unused]] const int waitRegistered = std::atexit(waitForStartingThreads);

} // namespace

// The loader calls the pointers in the .CRT$XL* sections, in the order of
// their names, for every thread that starts or ends.
extern "C" __attribute__((section(".CRT$XLV"), used)) const PIMAGE_TLS_CALLBACK varnelThreadStartCallback =
    onThreadEvent;
