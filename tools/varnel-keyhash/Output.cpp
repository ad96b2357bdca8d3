// SPDX-License-Identifier: Apache-2.0
#include "Output.h"

#include "Console.h"
#include "FileNames.h"
#include "NameEscaping.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace varnel {

Output::Output(const QString &fileName) : fileName_(fileName) {}

bool Output::open(std::string &why)
{
    if (fileName_.isEmpty()) {
        setBinaryMode(stdout);
        return true;
    }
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
    if (!failure_.empty())
        return;
    const std::string target = fileName_.isEmpty() ? std::string("standard output")
                                                   : quotedName(nameBytes(fileName_));
    failure_ = "cannot write " + target + ": " + reason;
}

void Output::text(const std::string &utf8)
{
    if (!failure_.empty())
        return;
    if (file_) {
        bytes(reinterpret_cast<const unsigned char *>(utf8.data()), utf8.size());
        return;
    }
    if (!writeText(stdout, utf8))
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
    if (std::fwrite(data, 1, size, stdout) != size)
        writeFailed(std::strerror(errno));
}

bool Output::finish(bool keep, std::string &why)
{
    if (file_) {
        std::string reason;
        if (!keep || !failure_.empty())
            file_->cancel();
        else if (!file_->commit(reason))
            writeFailed(reason);
        // An uncommitted temporary file is removed here.
        file_.reset();
    } else if (failure_.empty() && std::fflush(stdout) != 0) {
        writeFailed(std::strerror(errno));
    }
    why = failure_;
    return failure_.empty();
}

} // namespace varnel
