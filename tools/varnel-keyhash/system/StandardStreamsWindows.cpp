// SPDX-License-Identifier: Apache-2.0
// Standard streams on Windows: a missing standard handle is opened on NUL,
// and every stream is in binary mode.
#include "system/StandardStreams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

namespace varnel {
namespace {

bool missing[3] = {false, false, false};

const DWORD kHandleIds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

} // namespace

void prepareStandardStreams()
{
    for (int fd = 0; fd < 3; ++fd) {
        const intptr_t handle = ::_get_osfhandle(fd);
        if (handle == -1 || handle == -2 || handle == 0) {
            missing[fd] = true;
            const int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened < 0)
                std::_Exit(1);
            if (opened != fd) {
                if (::_dup2(opened, fd) != 0)
                    std::_Exit(1);
                ::_close(opened);
            }
            ::SetStdHandle(kHandleIds[fd], reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
        }
        ::_setmode(fd, _O_BINARY);
    }
}

bool wasMissing(StandardStream stream)
{
    return missing[static_cast<int>(stream)];
}

FileIdentity standardStreamIdentity(StandardStream stream)
{
    FileIdentity identity;
    if (wasMissing(stream))
        return identity;
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(static_cast<int>(stream)));
    BY_HANDLE_FILE_INFORMATION information;
    if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK
        && ::GetFileInformationByHandle(handle, &information)) {
        identity.known = true;
        identity.device = information.dwVolumeSerialNumber;
        identity.file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    }
    return identity;
}

} // namespace varnel
