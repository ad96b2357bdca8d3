/* SPDX-License-Identifier: Apache-2.0 */
/* The start of the MSVC-ABI host, which links no C run-time: its own entry
   point, and the two memory functions that the compiler may call for
   copies and zeroed arrays. */
#include "Host.h"

HOST_IMPORT void __stdcall ExitProcess(unsigned status);

void *memset(void *to, int value, size_t n);
void *memcpy(void *to, const void *from, size_t n);

void *memset(void *to, int value, size_t n)
{
    volatile unsigned char *p = (volatile unsigned char *)to;
    while (n--)
        *p++ = (unsigned char)value;
    return to;
}

void *memcpy(void *to, const void *from, size_t n)
{
    volatile unsigned char *p = (volatile unsigned char *)to;
    const unsigned char *q = (const unsigned char *)from;
    while (n--)
        *p++ = *q++;
    return to;
}

void __cdecl mainCRTStartup(void)
{
    ExitProcess((unsigned)host_main());
}
