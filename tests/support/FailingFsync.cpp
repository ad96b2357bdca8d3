// SPDX-License-Identifier: Apache-2.0
// Put in front of the C library by LD_PRELOAD, for the tool's tests: every
// fsync fails with EIO, as on a disk that loses a write, so that an output
// file that the tool commits with fsync cannot be committed.
#include <cerrno>

extern "C" int fsync(int)
{
    errno = EIO;
    return -1;
}
