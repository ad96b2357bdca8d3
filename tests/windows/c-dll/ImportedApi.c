/* SPDX-License-Identifier: Apache-2.0 */
/* The functions as a host built against an import library calls them:
   linked by name (libvarnel-c.dll.a for MinGW, varnel-c.lib for MSVC's
   linker), each checked by the compiler against its declaration in
   varnel.h. */
#include "Host.h"

int host_bind(struct host_api *api, HOST_HANDLE module)
{
    (void)module;
#define HOST_BIND(result, name, parameters) api->name = name;
    HOST_FUNCTIONS(HOST_BIND)
#undef HOST_BIND
    return HOST_FUNCTION_COUNT;
}
