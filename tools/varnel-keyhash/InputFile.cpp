// SPDX-License-Identifier: Apache-2.0
#include "InputFile.h"

#include "FileNames.h"

#include <cerrno>

namespace varnel {

ReadFailure InputFile::open(const QString &name, std::size_t limit)
{
    ReadFailure failure;
    if (name == QLatin1String("-")) {
        fd_ = standardInput();
        return failure;
    }
    core::NativePath path;
    if (!nativePathOf(name, path)) {
        failure.refusal = core::OpenRefusal::InvalidName;
        failure.error = ENOENT;
        return failure;
    }
    core::OpenedFile opened = core::openKeyFile(path, core::FileMode::Binary, limit);
    failure.refusal = opened.refusal;
    failure.error = opened.error;
    if (!failure) {
        file_ = std::move(opened.fd);
        fd_ = file_.get();
    }
    return failure;
}

} // namespace varnel
