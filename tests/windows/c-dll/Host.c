/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The part every host shares: a script on standard input, one command per
 * line, the command and its argument parted by a tab, in UTF-8. One output
 * line per command:
 *
 *   load PATH           LoadLibraryW                       "loaded" / "error N"
 *   load-safe PATH      LoadLibraryExW with the search flags that leave out
 *                       the current folder and PATH        "loaded" / "error N"
 *   unload              FreeLibrary of the last module loaded   "unloaded"
 *   module NAME         a module of that name in the process   "absent" / its path
 *   path-prepend DIR    puts DIR in front of the process's PATH    "path set"
 *   threads N           N threads that each call the DLL and end     the status of each
 *   cycles N PATH       loads PATH as load-safe does, calls varnel_version
 *                       when the DLL has it, and unloads it, N + 1 times;
 *                       counts the free thread-local storage indexes after
 *                       the first time and the last "N cycles kept K TLS indexes"
 *   bind                binds the functions (host_bind)   "bound all N functions of the header"
 *   version             varnel_version                     the text, when the DLL's
 *                       version number is the header's; otherwise "header N, DLL M"
 *   status-text N       varnel_status_text                 the text
 *   nulls               every function with null pointers  the status of each
 *   hash-file PATH      varnel_key_hash_file (the bytes as given)
 *   hash-file-w PATH    varnel_key_hash_file_w (PATH as UTF-16)
 *   hash-pem PATH       varnel_key_hash_pem on the file's bytes
 *   hash-der PATH       varnel_key_hash_der on the file's bytes
 *   hash-modulus HEX    varnel_key_hash_modulus on the bytes of HEX
 *   hash-pkcs11 URI     varnel_key_hash_pkcs11
 *   block-...           the same six for the key block
 *
 * A key hash or block prints as upper-case hex, any other answer as
 * "status N". Everything is static: there is no heap without a C run-time.
 */
#include "Host.h"

#define STD_INPUT -10
#define STD_OUTPUT -11
#define CP_UTF8 65001u
#define GENERIC_READ 0x80000000ul
#define FILE_SHARE_READ 1ul
#define OPEN_EXISTING 3ul
#define INVALID_HANDLE ((HOST_HANDLE) ~(size_t)0)
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x100ul
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x1000ul

enum { SCRIPT_SIZE = 1 << 16, FILE_SIZE = 1 << 16, TEXT_SIZE = 1024, MODULUS_SIZE = 512 };

static char script[SCRIPT_SIZE + 1];
static unsigned char content[FILE_SIZE];
static wchar_t wide[TEXT_SIZE];
static char text[4 * TEXT_SIZE];
static unsigned char modulus[MODULUS_SIZE];
static unsigned char output[VARNEL_KEY_BLOCK_SIZE];

static struct host_api api;
static HOST_HANDLE last_module;

static size_t length_of(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

/* What follows `prefix` in `s`, or null when `s` does not start with it. */
static const char *after(const char *s, const char *prefix)
{
    while (*prefix && *s == *prefix) {
        ++s;
        ++prefix;
    }
    return *prefix ? 0 : s;
}

static int same(const char *a, const char *b)
{
    const char *rest = after(a, b);
    return rest && !*rest;
}

static void write_out(const char *s, size_t n)
{
    HOST_DWORD written;
    WriteFile(GetStdHandle((HOST_DWORD)STD_OUTPUT), s, (HOST_DWORD)n, &written, 0);
}

void host_print(const char *s)
{
    write_out(s, length_of(s));
    write_out("\n", 1);
}

static void print_number(unsigned long value)
{
    char digits[24];
    int at = (int)sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    write_out(digits + at, length_of(digits + at));
}

static void print_status(varnel_status status)
{
    write_out("status ", 7);
    print_number((unsigned long)status);
    write_out("\n", 1);
}

/* The output of a call that writes `size` bytes, or its status. */
static void print_result(varnel_status status, size_t size)
{
    static const char hex[] = "0123456789ABCDEF";
    char line[2 * VARNEL_KEY_BLOCK_SIZE + 1];
    size_t i;
    if (status != VARNEL_OK) {
        print_status(status);
        return;
    }
    for (i = 0; i < size; ++i) {
        line[2 * i] = hex[output[i] >> 4];
        line[2 * i + 1] = hex[output[i] & 15];
    }
    line[2 * size] = '\0';
    host_print(line);
}

/* `argument` (UTF-8) as UTF-16 in `wide`; 0 when it does not fit. */
static int to_wide(const char *argument)
{
    return MultiByteToWideChar(CP_UTF8, 0, argument, -1, wide, TEXT_SIZE) > 0;
}

/* The bytes of the file `path` in `content`; -1 when they cannot be read. */
static long read_file(const char *path)
{
    HOST_HANDLE file;
    HOST_DWORD got = 0;
    int ok;
    if (!to_wide(path))
        return -1;
    file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE)
        return -1;
    ok = ReadFile(file, content, FILE_SIZE, &got, 0);
    CloseHandle(file);
    return ok && got < FILE_SIZE ? (long)got : -1;
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* The number that the decimal digits `digits` give; -1 for anything else. */
static long parse_decimal(const char *digits)
{
    long value = 0;
    if (!*digits)
        return -1;
    for (; *digits; ++digits) {
        if (*digits < '0' || *digits > '9' || value > 100000)
            return -1;
        value = value * 10 + (*digits - '0');
    }
    return value;
}

/* The bytes of the hex digits `digits` in `modulus`; -1 when they are not
   an even number of hex digits that fits. */
static long parse_hex(const char *digits)
{
    size_t n = length_of(digits), i;
    if (n % 2 || n / 2 > MODULUS_SIZE)
        return -1;
    for (i = 0; i < n / 2; ++i) {
        int high = hex_value(digits[2 * i]), low = hex_value(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return -1;
        modulus[i] = (unsigned char)(high << 4 | low);
    }
    return (long)(n / 2);
}

static void print_load(HOST_HANDLE module)
{
    if (module) {
        last_module = module;
        host_print("loaded");
        return;
    }
    write_out("error ", 6);
    print_number(GetLastError());
    write_out("\n", 1);
}

static void print_module(const char *name)
{
    HOST_HANDLE module;
    HOST_DWORD n;
    if (!to_wide(name))
        return;
    module = GetModuleHandleW(wide);
    if (!module) {
        host_print("absent");
        return;
    }
    n = GetModuleFileNameW(module, wide, TEXT_SIZE);
    if (n == 0 || n >= TEXT_SIZE
        || WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, (int)sizeof text, 0, 0) <= 0)
        host_print("present");
    else
        host_print(text);
}

static int prepend_path(const char *folder)
{
    static wchar_t path[4 * TEXT_SIZE];
    HOST_DWORD n, old;
    if (!to_wide(folder))
        return 0;
    for (n = 0; wide[n]; ++n)
        path[n] = wide[n];
    path[n++] = L';';
    old = GetEnvironmentVariableW(L"PATH", path + n, (HOST_DWORD)(4 * TEXT_SIZE - n));
    if (old >= 4 * TEXT_SIZE - n)
        return 0;
    if (old == 0)
        path[n - 1] = L'\0';
    if (!SetEnvironmentVariableW(L"PATH", path))
        return 0;
    host_print("path set");
    return 1;
}

/* A thread's call: PEM text without a key, which leaves OpenSSL state in
   the thread (its error queue) for the DLL to end when the thread ends. */
static HOST_DWORD __stdcall thread_call(void *unused)
{
    static const char text[] = "no key here";
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    (void)unused;
    return (HOST_DWORD)api.varnel_key_hash_pem(text, sizeof text - 1, hash);
}

static int run_threads(const char *count)
{
    enum { MOST = 64 };
    HOST_HANDLE threads[MOST];
    const long n = parse_decimal(count);
    long i;
    if (n < 1 || n > MOST)
        return 0;
    for (i = 0; i < n; ++i)
        if (!(threads[i] = CreateThread(0, 0, thread_call, 0, 0, 0)))
            return 0;
    for (i = 0; i < n; ++i) {
        HOST_DWORD status = 0;
        if (WaitForSingleObject(threads[i], 0xFFFFFFFFul) != 0 || !GetExitCodeThread(threads[i], &status))
            return 0;
        CloseHandle(threads[i]);
        if (i)
            write_out(" ", 1);
        print_number(status);
    }
    write_out("\n", 1);
    return 1;
}

/* How many thread-local storage indexes the process can still allocate. */
static long free_tls_indexes(void)
{
    enum { MOST = 4096 };
    static HOST_DWORD taken[MOST];
    long n = 0, i;
    while (n < MOST && (taken[n] = TlsAlloc()) != 0xFFFFFFFFul)
        ++n;
    for (i = 0; i < n; ++i)
        TlsFree(taken[i]);
    return n;
}

/* Loads the DLL at `wide` (as load-safe does) and unloads it again; on
   varnel-c.dll calls varnel_version in between, as a host does that reads
   the version of a plug-in. 0 when the DLL cannot be loaded. */
static int load_cycle(void)
{
    /* An address as a function, without the cast that ISO C leaves open. */
    union {
        void *address;
        const char *(VARNEL_C_CALL *call)(void);
    } version;
    HOST_HANDLE module = LoadLibraryExW(wide, 0, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module)
        return 0;
    version.address = GetProcAddress(module, "varnel_version");
    if (version.address && !*version.call())
        return 0;
    return FreeLibrary(module);
}

/* The argument: a count, a tab, a path. The first cycle may set up what the
   DLL keeps until the process ends; none after it may keep anything. */
static int run_cycles(char *argument)
{
    char *path = argument;
    long n, i, kept;
    while (*path && *path != '\t')
        ++path;
    if (!*path)
        return 0;
    *path++ = '\0';
    n = parse_decimal(argument);
    if (n < 0 || !to_wide(path) || !load_cycle())
        return 0;
    kept = free_tls_indexes();
    for (i = 0; i < n; ++i)
        if (!load_cycle())
            return 0;
    kept -= free_tls_indexes();
    print_number((unsigned long)n);
    write_out(" cycles kept ", 13);
    if (kept < 0)
        write_out("-", 1);
    print_number((unsigned long)(kept < 0 ? -kept : kept));
    host_print(" TLS indexes");
    return 1;
}

static void print_bind(void)
{
    const int bound = host_bind(&api, last_module);
    if (bound == HOST_FUNCTION_COUNT && HOST_FUNCTION_COUNT == VARNEL_HEADER_FUNCTION_COUNT) {
        write_out("bound all ", 10);
        print_number(HOST_FUNCTION_COUNT);
        host_print(" functions of the header");
        return;
    }
    write_out("bound ", 6);
    print_number((unsigned long)bound);
    write_out(" of the host's ", 15);
    print_number(HOST_FUNCTION_COUNT);
    write_out("; the header declares ", 22);
    print_number(VARNEL_HEADER_FUNCTION_COUNT);
    write_out("\n", 1);
}

static void print_version(void)
{
    const int number = api.varnel_version_number();
    if (number == VARNEL_VERSION_NUMBER) {
        host_print(api.varnel_version());
        return;
    }
    write_out("header ", 7);
    print_number(VARNEL_VERSION_NUMBER);
    write_out(", DLL ", 6);
    print_number((unsigned long)number);
    write_out("\n", 1);
}

/* Each function with a null pointer where one must be given. */
static void print_nulls(void)
{
    static const unsigned char byte = 0x30;
    varnel_status s[20];
    int i;
    s[0] = api.varnel_key_hash_file(0, output);
    s[1] = api.varnel_key_hash_file("x", 0);
    s[2] = api.varnel_key_hash_file_w(0, output);
    s[3] = api.varnel_key_hash_file_w(L"x", 0);
    s[4] = api.varnel_key_hash_pem(0, 1, output);
    s[5] = api.varnel_key_hash_pem(&byte, 1, 0);
    s[6] = api.varnel_key_hash_der(0, 1, output);
    s[7] = api.varnel_key_hash_der(&byte, 1, 0);
    s[8] = api.varnel_key_hash_modulus(0, 1, output);
    s[9] = api.varnel_key_hash_modulus(&byte, 1, 0);
    s[10] = api.varnel_key_hash_pkey(0, output);
    s[11] = api.varnel_key_block_file(0, output);
    s[12] = api.varnel_key_block_file_w(0, output);
    s[13] = api.varnel_key_block_pem(0, 1, output);
    s[14] = api.varnel_key_block_der(0, 1, output);
    s[15] = api.varnel_key_block_modulus(0, 1, output);
    s[16] = api.varnel_key_block_pkey(0, output);
    s[17] = api.varnel_key_block_file("x", 0);
    s[18] = api.varnel_key_hash_pkcs11(0, output);
    s[19] = api.varnel_key_block_pkcs11("pkcs11:", 0);
    for (i = 0; i < 20; ++i) {
        if (i)
            write_out(" ", 1);
        print_number((unsigned long)s[i]);
    }
    write_out("\n", 1);
}

/* A key source: hash- or block- followed by its name. */
static int run_source(const char *source, const char *argument, int block)
{
    const size_t size = block ? VARNEL_KEY_BLOCK_SIZE : VARNEL_KEY_HASH_SIZE;
    varnel_status status;
    long n;
    if (same(source, "file")) {
        status = block ? api.varnel_key_block_file(argument, output) : api.varnel_key_hash_file(argument, output);
    } else if (same(source, "file-w")) {
        if (!to_wide(argument))
            return 0;
        status = block ? api.varnel_key_block_file_w(wide, output) : api.varnel_key_hash_file_w(wide, output);
    } else if (same(source, "pem") || same(source, "der")) {
        const int pem = same(source, "pem");
        if ((n = read_file(argument)) < 0)
            return 0;
        if (pem)
            status = block ? api.varnel_key_block_pem(content, (size_t)n, output)
                           : api.varnel_key_hash_pem(content, (size_t)n, output);
        else
            status = block ? api.varnel_key_block_der(content, (size_t)n, output)
                           : api.varnel_key_hash_der(content, (size_t)n, output);
    } else if (same(source, "modulus")) {
        if ((n = parse_hex(argument)) < 0)
            return 0;
        status = block ? api.varnel_key_block_modulus(modulus, (size_t)n, output)
                       : api.varnel_key_hash_modulus(modulus, (size_t)n, output);
    } else if (same(source, "pkcs11")) {
        status = block ? api.varnel_key_block_pkcs11(argument, output) : api.varnel_key_hash_pkcs11(argument, output);
    } else {
        return 0;
    }
    print_result(status, size);
    return 1;
}

/* Runs one command; 0 when it is not one or cannot be carried out. */
static int run(const char *command, char *argument)
{
    const char *source;
    if (same(command, "load") || same(command, "load-safe")) {
        if (!to_wide(argument))
            return 0;
        print_load(same(command, "load")
                       ? LoadLibraryW(wide)
                       : LoadLibraryExW(wide, 0, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    } else if (same(command, "unload")) {
        if (!last_module || !FreeLibrary(last_module))
            return 0;
        last_module = 0;
        host_print("unloaded");
    } else if (same(command, "module")) {
        print_module(argument);
    } else if (same(command, "path-prepend")) {
        return prepend_path(argument);
    } else if (same(command, "cycles")) {
        return run_cycles(argument);
    } else if (same(command, "bind")) {
        print_bind();
    } else if (!api.varnel_version) {
        return 0; /* the library's functions need a "bind" first */
    } else if (same(command, "version")) {
        print_version();
    } else if (same(command, "status-text")) {
        const long status = parse_decimal(argument);
        if (status < 0)
            return 0;
        host_print(api.varnel_status_text((varnel_status)status));
    } else if (same(command, "nulls")) {
        print_nulls();
    } else if (same(command, "threads")) {
        return run_threads(argument);
    } else if ((source = after(command, "hash-")) != 0) {
        return run_source(source, argument, 0);
    } else if ((source = after(command, "block-")) != 0) {
        return run_source(source, argument, 1);
    } else {
        return 0;
    }
    return 1;
}

int host_main(void)
{
    HOST_DWORD got;
    size_t size = 0;
    char *line, *end;
    while (size < SCRIPT_SIZE
           && ReadFile(GetStdHandle((HOST_DWORD)STD_INPUT), script + size, (HOST_DWORD)(SCRIPT_SIZE - size), &got, 0)
           && got > 0)
        size += got;
    if (size == SCRIPT_SIZE)
        return 2;
    script[size] = '\0';
    for (line = script; *line; line = end + 1) {
        char *argument = line;
        for (end = line; *end && *end != '\n'; ++end)
            ;
        if (!*end)
            return 2; /* every line ends with LF */
        *end = '\0';
        if (end > line && end[-1] == '\r')
            end[-1] = '\0';
        while (*argument && *argument != '\t')
            ++argument;
        if (*argument)
            *argument++ = '\0';
        if (!run(line, argument)) {
            write_out("cannot run ", 11);
            host_print(line);
            return 1;
        }
    }
    return 0;
}
