/* SPDX-License-Identifier: Apache-2.0 */
/* The functions as P/Invoke and Python's ctypes find them: GetProcAddress
   on each undecorated name, the same on 32- and 64-bit Windows. */
#include "Host.h"

int host_bind(struct host_api *api, HOST_HANDLE module)
{
    int bound = 0;
    void *address;
#define HOST_BIND(result, name, parameters)                 \
    address = module ? GetProcAddress(module, #name) : 0;   \
    api->name = (result(VARNEL_C_CALL *) parameters)address; \
    if (address)                                            \
        ++bound;                                            \
    else                                                    \
        host_print("missing " #name);
    HOST_FUNCTIONS(HOST_BIND)
#undef HOST_BIND
    return bound;
}
