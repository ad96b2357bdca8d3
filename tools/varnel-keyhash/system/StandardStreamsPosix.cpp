// SPDX-License-Identifier: Apache-2.0
// Standard streams on POSIX systems: closed descriptors 0 to 2 are opened
// on /dev/null, as coreutils and OpenSSH do.
#include "system/StandardStreams.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {
namespace {

bool missing[3] = {false, false, false};

} // namespace

void prepareStandardStreams()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        missing[fd] = true;
        // The lowest free descriptor is `fd`, since those below it are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            // Without it, a file opened later would become this stream.
            std::_Exit(1);
        }
    }
}

bool wasMissing(StandardStream stream)
{
    return missing[static_cast<int>(stream)];
}

FileIdentity standardStreamIdentity(StandardStream stream)
{
    FileIdentity identity;
    struct stat status;
    if (!wasMissing(stream) && ::fstat(static_cast<int>(stream), &status) == 0) {
        identity.known = true;
        identity.device = static_cast<std::uint64_t>(status.st_dev);
        identity.file = static_cast<std::uint64_t>(status.st_ino);
    }
    return identity;
}

} // namespace varnel
