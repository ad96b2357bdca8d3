// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_LIB_H
#define VARNEL_LIB_H

#include "VarnelExport.h"

// Identity of the loaded library. Both texts are zero-terminated ASCII stored
// once in the module; the pointers are never null and stay valid until the
// module is unloaded. The class operation and the free function of one text
// return the same address.
class VarnelLib {
public:
    VarnelLib() = delete;

    // The release, four numbers joined by full stops, e.g. "1.0.0.0".
    VARNEL_EXPORT static const char *getVersion();

    // The moment the library was built, in UTC, e.g.
    // "Tuesday May 11th 2021, 04:05:48 UTC".
    VARNEL_EXPORT static const char *getBuildDate();
};

VARNEL_EXPORT const char *VarnelLib_getVersion();
VARNEL_EXPORT const char *VarnelLib_getBuildDate();

#endif
