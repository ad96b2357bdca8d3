/* SPDX-License-Identifier: Apache-2.0 */
#ifndef VARNEL_TEST_HOST_H
#define VARNEL_TEST_HOST_H

/*
 * A Windows host of varnel-c.dll in plain C that needs nothing but
 * kernel32, so that it builds as an MSVC-ABI program without any C run-time
 * as well as with MinGW's gcc. It reads a script from standard input and
 * prints one line per command (Host.c says which); how it reaches the DLL's
 * functions is the part each host has of its own: through an import library
 * (ImportedApi.c) or by GetProcAddress on each undecorated name
 * (LoadedApi.c).
 */

#include <varnel.h>

/* Every function of varnel.h: its result, name and parameters. */
#define HOST_FUNCTIONS(X)                                                                        \
    X(varnel_status, varnel_key_hash_file, (const char *path, unsigned char *hash))              \
    X(varnel_status, varnel_key_hash_pem, (const void *pem, size_t length, unsigned char *hash)) \
    X(varnel_status, varnel_key_hash_der, (const void *der, size_t length, unsigned char *hash)) \
    X(varnel_status, varnel_key_hash_modulus,                                                    \
      (const unsigned char *modulus, size_t length, unsigned char *hash))                        \
    X(varnel_status, varnel_key_hash_pkey, (const struct evp_pkey_st *key, unsigned char *hash)) \
    X(varnel_status, varnel_key_block_file, (const char *path, unsigned char *block))            \
    X(varnel_status, varnel_key_block_pem, (const void *pem, size_t length, unsigned char *block)) \
    X(varnel_status, varnel_key_block_der, (const void *der, size_t length, unsigned char *block)) \
    X(varnel_status, varnel_key_block_modulus,                                                   \
      (const unsigned char *modulus, size_t length, unsigned char *block))                       \
    X(varnel_status, varnel_key_block_pkey, (const struct evp_pkey_st *key, unsigned char *block)) \
    X(varnel_status, varnel_key_hash_file_w, (const wchar_t *path, unsigned char *hash))         \
    X(varnel_status, varnel_key_block_file_w, (const wchar_t *path, unsigned char *block))       \
    X(varnel_status, varnel_key_hash_pkcs11, (const char *uri, unsigned char *hash))             \
    X(varnel_status, varnel_key_block_pkcs11, (const char *uri, unsigned char *block))           \
    X(const char *, varnel_version, (void))                                                      \
    X(const char *, varnel_build_date, (void))                                                   \
    X(int, varnel_version_number, (void))                                                        \
    X(const char *, varnel_status_text, (varnel_status status))

#define HOST_MEMBER(result, name, parameters) result(VARNEL_C_CALL *name) parameters;
struct host_api {
    HOST_FUNCTIONS(HOST_MEMBER)
};
#undef HOST_MEMBER

#define HOST_ONE(result, name, parameters) +1
enum { HOST_FUNCTION_COUNT = 0 HOST_FUNCTIONS(HOST_ONE) };
#undef HOST_ONE

/* --- kernel32, declared here: no SDK headers are needed ----------------- */
typedef void *HOST_HANDLE;
typedef unsigned long HOST_DWORD;
#define HOST_IMPORT __declspec(dllimport)

HOST_IMPORT HOST_HANDLE __stdcall GetStdHandle(HOST_DWORD which);
HOST_IMPORT int __stdcall ReadFile(HOST_HANDLE file, void *buffer, HOST_DWORD size, HOST_DWORD *read,
                                   void *overlapped);
HOST_IMPORT int __stdcall WriteFile(HOST_HANDLE file, const void *buffer, HOST_DWORD size, HOST_DWORD *written,
                                    void *overlapped);
HOST_IMPORT HOST_HANDLE __stdcall CreateFileW(const wchar_t *name, HOST_DWORD access, HOST_DWORD share,
                                              void *security, HOST_DWORD disposition, HOST_DWORD flags,
                                              HOST_HANDLE pattern);
HOST_IMPORT int __stdcall CloseHandle(HOST_HANDLE handle);
HOST_IMPORT int __stdcall MultiByteToWideChar(unsigned code_page, HOST_DWORD flags, const char *text, int length,
                                              wchar_t *wide, int wide_length);
HOST_IMPORT int __stdcall WideCharToMultiByte(unsigned code_page, HOST_DWORD flags, const wchar_t *wide,
                                              int length, char *text, int text_length, const char *default_char,
                                              int *used_default);
HOST_IMPORT HOST_HANDLE __stdcall LoadLibraryW(const wchar_t *name);
HOST_IMPORT HOST_HANDLE __stdcall LoadLibraryExW(const wchar_t *name, HOST_HANDLE file, HOST_DWORD flags);
HOST_IMPORT int __stdcall FreeLibrary(HOST_HANDLE module);
HOST_IMPORT void *__stdcall GetProcAddress(HOST_HANDLE module, const char *name);
HOST_IMPORT HOST_HANDLE __stdcall GetModuleHandleW(const wchar_t *name);
HOST_IMPORT HOST_DWORD __stdcall GetModuleFileNameW(HOST_HANDLE module, wchar_t *name, HOST_DWORD size);
HOST_IMPORT HOST_DWORD __stdcall GetLastError(void);
HOST_IMPORT HOST_DWORD __stdcall GetEnvironmentVariableW(const wchar_t *name, wchar_t *value, HOST_DWORD size);
HOST_IMPORT int __stdcall SetEnvironmentVariableW(const wchar_t *name, const wchar_t *value);
HOST_IMPORT HOST_HANDLE __stdcall CreateThread(void *security, size_t stack,
                                               HOST_DWORD(__stdcall *start)(void *), void *argument,
                                               HOST_DWORD flags, HOST_DWORD *id);
HOST_IMPORT HOST_DWORD __stdcall WaitForSingleObject(HOST_HANDLE object, HOST_DWORD milliseconds);
HOST_IMPORT int __stdcall GetExitCodeThread(HOST_HANDLE thread, HOST_DWORD *code);
HOST_IMPORT HOST_DWORD __stdcall TlsAlloc(void);
HOST_IMPORT int __stdcall TlsFree(HOST_DWORD index);

/* --- what each host has of its own -------------------------------------- */

/* Binds every function of `api`: to the host's import library
   (ImportedApi.c, which has no use for `module`), or by GetProcAddress on
   each undecorated name in `module` (LoadedApi.c). Prints "missing NAME"
   for each function it cannot bind, and returns how many it bound. */
int host_bind(struct host_api *api, HOST_HANDLE module);

/* --- the shared part (Host.c) ------------------------------------------- */

/* Runs the script on standard input; returns the exit status: 0 when every
   command could be carried out, whatever the library answered. */
int host_main(void);

void host_print(const char *text);

#endif
