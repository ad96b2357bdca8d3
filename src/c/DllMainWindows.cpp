// SPDX-License-Identifier: Apache-2.0
// The entry hook of varnel-c.dll, which carries a libcrypto and the GCC
// run-time of its own.
//
// The DLL pins itself when it is first loaded: FreeLibrary then leaves it
// loaded until the process ends, and every later LoadLibrary gets the same
// module. The run-time linked into it allocates a thread-local storage index
// each time the module is set up and never frees it (the 32-bit one, at
// least), so a host that loaded and unloaded the DLL again and again would
// run out of indexes; libcrypto, once used, pins the module anyway, and
// this makes it so before any call, for varnel_version alike.
//
// OpenSSL's DLL ends a thread's OpenSSL state (its error queue and the like)
// when the thread ends; a static libcrypto leaves that to the module that
// holds it, so this hook does it.
#include <openssl/crypto.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // The loader lock is held here, which this call takes too (it is
        // the same thread's). Should it fail, the DLL works all the same.
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(instance), &self);
    } else if (reason == DLL_THREAD_DETACH) {
        OPENSSL_thread_stop();
    }
    return TRUE;
}
