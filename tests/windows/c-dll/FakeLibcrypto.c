/* SPDX-License-Identifier: Apache-2.0 */
/* A stand-in libcrypto-3.dll, planted where a careless search finds it:
   it says so on standard output when it is loaded, and exports nothing, so
   that a module that imports libcrypto and gets this one fails to load. */
#include "Host.h"

int __stdcall DllMain(HOST_HANDLE instance, HOST_DWORD reason, void *reserved)
{
    static const char message[] = "the planted libcrypto-3.dll was loaded\n";
    HOST_DWORD written;
    (void)instance;
    (void)reserved;
    if (reason == 1) /* DLL_PROCESS_ATTACH */
        WriteFile(GetStdHandle((HOST_DWORD)-11), message, sizeof message - 1, &written, 0);
    return 1;
}
