// SPDX-License-Identifier: Apache-2.0
// File names as the bytes they are, on POSIX systems.
#include "system/FileNames.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace varnel {

const FileName kStandardInputName = "-";

std::string nameBytes(const FileName &name)
{
    return name;
}

FileName nameFromBytes(const std::string &bytes)
{
    return bytes;
}

std::vector<FileName> commandLineArguments(int argc, char **argv)
{
    return std::vector<FileName>(argv, argv + argc);
}

bool fileExists(const FileName &name)
{
    return lookUp(name, false).exists;
}

NamedFile lookUp(const FileName &name, bool)
{
    // One stat tells both.
    NamedFile found;
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) {
        found.exists = true;
        found.identity.known = true;
        found.identity.device = static_cast<std::uint64_t>(status.st_dev);
        found.identity.file = static_cast<std::uint64_t>(status.st_ino);
    }
    return found;
}

FileIdentity fileIdentity(const FileName &name)
{
    return lookUp(name, true).identity;
}

std::vector<FileName> expandWildcards(const std::vector<FileName> &arguments)
{
    return arguments;
}

} // namespace varnel
