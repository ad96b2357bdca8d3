// SPDX-License-Identifier: Apache-2.0
#include "output/Output.h"

#include "system/Console.h"
#include "system/NameEscaping.h"
#include "system/StandardStreams.h"

#include <cerrno>
#include <cstring>

namespace varnel {
namespace {

// The standard stream that `identity` is, if it is one that output may go
// to.
std::FILE *streamOf(const FileIdentity &identity)
{
    if (identity.sameFileAs(standardStreamIdentity(StandardStream::Output)))
        return stdout;
    if (identity.sameFileAs(standardStreamIdentity(StandardStream::Error)))
        return stderr;
    return nullptr;
}

bool missing(std::FILE *stream)
{
    return (stream == stdout && wasMissing(StandardStream::Output))
           || (stream == stderr && wasMissing(StandardStream::Error));
}

} // namespace

Output::Output(const FileName &fileName) : fileName_(fileName) {}

std::string Output::targetName() const
{
    if (fileName_.empty())
        return "standard output";
    return quotedName(nameBytes(fileName_));
}

bool Output::open(std::string &why)
{
    if (fileName_.empty()) {
        stream_ = stdout;
        return true;
    }
    targetIdentity_ = fileIdentity(fileName_);
    stream_ = streamOf(targetIdentity_);
    if (stream_)
        return true;
    file_ = std::make_unique<ReplacingFile>(fileName_);
    std::string reason;
    if (!file_->open(reason)) {
        why = quotedName(nameBytes(fileName_)) + ": cannot be written: " + reason;
        return false;
    }
    return true;
}

void Output::writeFailed(const std::string &reason)
{
    if (failure_.empty())
        failure_ = "cannot write " + targetName() + ": " + reason;
}

void Output::text(const std::string &utf8)
{
    if (!failure_.empty())
        return;
    if (file_) {
        bytes(reinterpret_cast<const unsigned char *>(utf8.data()), utf8.size());
        return;
    }
    // A stream that was closed when the tool started is on the null
    // device: what goes there is lost.
    if (missing(stream_))
        writeFailed(std::strerror(EBADF));
    else if (!writeText(stream_, utf8))
        writeFailed(std::strerror(errno));
}

void Output::bytes(const unsigned char *data, std::size_t size)
{
    if (!failure_.empty())
        return;
    if (file_) {
        std::string reason;
        if (!file_->write(data, size, reason))
            writeFailed(reason);
        return;
    }
    if (missing(stream_))
        writeFailed(std::strerror(EBADF));
    else if (std::fwrite(data, 1, size, stream_) != size)
        writeFailed(std::strerror(errno));
}

bool Output::replaces(const FileIdentity &input) const
{
    return file_ && targetIdentity_.sameFileAs(input);
}

bool Output::finish(bool keep, std::string &why)
{
    if (file_) {
        std::string reason;
        if (targetRead_) {
            file_->cancel();
            if (failure_.empty())
                failure_ = targetName() + ": is also an input; not replaced";
        } else if (!keep || !failure_.empty()) {
            file_->cancel();
        } else if (!file_->commit(reason)) {
            writeFailed(reason);
        }
        // An uncommitted temporary file is removed here.
        file_.reset();
    } else if (stream_ && failure_.empty() && std::fflush(stream_) != 0) {
        writeFailed(std::strerror(errno));
    }
    why = failure_;
    return failure_.empty();
}

std::string targetAmongInputs(const FileName &target, const std::vector<FileName> &inputs)
{
    const FileIdentity targetIdentity = fileIdentity(target);
    if (!targetIdentity.known || streamOf(targetIdentity))
        return {};
    for (const FileName &input : inputs) {
        const bool standardInput = input == kStandardInputName;
        const FileIdentity identity = standardInput ? standardStreamIdentity(StandardStream::Input)
                                                    : fileIdentity(input);
        if (identity.sameFileAs(targetIdentity))
            return quotedName(nameBytes(target)) + ": is also an input ("
                   + (standardInput ? std::string("standard input") : quotedName(nameBytes(input)))
                   + "); not replaced";
    }
    return {};
}

} // namespace varnel
