// SPDX-License-Identifier: Apache-2.0
// A test program returns from main while one of its threads has not started
// yet: it is created suspended and resumed only later, by another thread. The
// program must not end before that thread has started, and the thread says
// when it has (the test looks for "late thread started" in the output).
#include <windows.h>

#include <atomic>

namespace {

std::atomic<DWORD> lateThreadId{0};
HANDLE lateThread = nullptr;

DWORD WINAPI idle(LPVOID)
{
    Sleep(INFINITE);
    return 0;
}

DWORD WINAPI resumeLater(LPVOID)
{
    Sleep(200);
    ResumeThread(lateThread);
    return 0;
}

// Runs for every thread that starts, before the callback that records the
// start for the wait at exit (the loader calls them in the order of their
// section names).
void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH || GetCurrentThreadId() != lateThreadId.load())
        return;
    static const char text[] = "late thread started\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, sizeof text - 1, &written, nullptr);
}

} // namespace

extern "C" __attribute__((section(".CRT$XLU"), used)) const PIMAGE_TLS_CALLBACK lateThreadStartCallback =
    onThreadEvent;

int main()
{
    DWORD id = 0;
    lateThread = CreateThread(nullptr, 0, idle, nullptr, CREATE_SUSPENDED, &id);
    lateThreadId = id;
    const HANDLE resumer = lateThread ? CreateThread(nullptr, 0, resumeLater, nullptr, 0, nullptr) : nullptr;
    return resumer ? 0 : 1;
}
