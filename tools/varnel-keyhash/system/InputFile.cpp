// SPDX-License-Identifier: Apache-2.0
#include "system/InputFile.h"

#include "system/FileNames.h"
#include "system/NamedPipes.h"

namespace varnel {

ReadFailure InputFile::open(const FileName &name, std::size_t limit)
{
    ReadFailure failure;
    if (name == kStandardInputName) {
        fd_ = 0;
        return failure;
    }
    core::OpenedFile opened = core::openKeyFile(name, core::FileMode::Binary, limit);
#if !defined(_WIN32)
    // What the user names may also be a FIFO or a pipe, which the core's
    // rule refuses for the library's hosts.
    if (opened.refusal == core::OpenRefusal::NotRegularFile)
        opened = openNamedPipe(name);
#endif
    failure.refusal = opened.refusal;
    failure.error = opened.error;
    if (!failure) {
        file_ = std::move(opened.fd);
        fd_ = file_.get();
    }
    return failure;
}

long InputFile::read(unsigned char *buffer, std::size_t size, ReadFailure &failure)
{
    const long got = core::readSome(fd_, buffer, size, failure.error);
    if (got < 0) {
        failure.refusal = core::OpenRefusal::CannotOpen;
        failure.opened = true;
    }
    return got;
}

ReadFailure readInput(const FileName &name, std::size_t limit, std::vector<unsigned char> &bytes)
{
    ReadFailure failure;
    if (name != kStandardInputName) {
        // A regular file as the core reads key files: open, fstat, one read
        // of the size the open found and a byte more, close.
        core::KeyFileContent content = core::readKeyFile(name, core::FileMode::Binary, limit);
        failure.refusal = content.refusal;
        failure.error = content.error;
        failure.opened = content.opened;
        bytes = std::move(content.bytes);
        if (failure.refusal != core::OpenRefusal::NotRegularFile || failure.opened)
            return failure;
    }
    // Standard input, or a FIFO or pipe that the user names: read as it
    // comes, within the same bound.
    InputFile input;
    failure = input.open(name, limit);
    if (failure)
        return failure;
    failure.opened = true;
    failure.refusal = core::readAtMost(input.descriptor(), limit, bytes, failure.error);
    if (failure)
        bytes.clear();
    return failure;
}

} // namespace varnel
