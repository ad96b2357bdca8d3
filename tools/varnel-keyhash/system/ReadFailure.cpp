// SPDX-License-Identifier: Apache-2.0
#include "system/ReadFailure.h"

#include <cstring>

namespace varnel {

std::string failureText(const ReadFailure &failure, std::size_t limit, const char *what)
{
    switch (failure.refusal) {
    case core::OpenRefusal::None:
        return {};
    case core::OpenRefusal::InvalidName:
        return "cannot be opened: not a valid file name";
    case core::OpenRefusal::CannotOpen:
        return std::string(failure.opened ? "cannot be read: " : "cannot be opened: ") + std::strerror(failure.error);
    case core::OpenRefusal::Directory:
        return "is a directory";
    case core::OpenRefusal::DeviceName:
    case core::OpenRefusal::NotRegularFile:
        return "not a regular file";
    case core::OpenRefusal::TooLarge:
        return "larger than " + std::to_string(limit >> 20) + " MiB, which no " + what + " is";
    }
    return "cannot be read";
}

std::string systemReason(const ReadFailure &failure, std::size_t limit, const char *what)
{
    if (failure.refusal == core::OpenRefusal::CannotOpen && !failure.opened)
        return std::strerror(failure.error);
    return failureText(failure, limit, what);
}

} // namespace varnel
