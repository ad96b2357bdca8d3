// SPDX-License-Identifier: Apache-2.0
// The entry hook of varnel-c.dll, which carries a libcrypto of its own.
// OpenSSL's DLL ends a thread's OpenSSL state (its error queue and the
// like) when the thread ends; a static libcrypto leaves that to the module
// that holds it, so this hook does it. Nothing else is needed: once used,
// libcrypto pins the module that holds it, so FreeLibrary leaves the DLL
// loaded until the process ends, and no code of it is unmapped while
// libcrypto still refers to it.
#include <openssl/crypto.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_THREAD_DETACH)
        OPENSSL_thread_stop();
    return TRUE;
}
