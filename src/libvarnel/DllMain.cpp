// SPDX-License-Identifier: Apache-2.0
// The entry hook of libVarnel.dll. The library has nothing to set up or tear
// down, so it accepts every notification (process and thread attach and
// detach) and does nothing else.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
