// SPDX-License-Identifier: Apache-2.0
#include "InputFile.h"

namespace varnel {

std::string InputError::describe(const std::string &tooLarge) const
{
    switch (kind) {
    case CannotOpen:
        return "cannot be opened: " + systemReason;
    case CannotRead:
        return "cannot be read: " + systemReason;
    case Directory:
        return "is a directory";
    case NotRegularFile:
        return "not a regular file";
    case TooLarge:
        return tooLarge;
    case None:
        break;
    }
    return {};
}

} // namespace varnel
