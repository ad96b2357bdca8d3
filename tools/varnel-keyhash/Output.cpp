// SPDX-License-Identifier: Apache-2.0
#include "Output.h"

#include "Console.h"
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
    file_ = std::make_unique<QSaveFile>(fileName_);
    if (!file_->open(QIODevice::WriteOnly)) {
        why = quotedName(fileName_.toStdString()) + ": cannot be written: "
              + file_->errorString().toStdString();
        return false;
    }
    return true;
}

void Output::writeFailed(const QString &reason)
{
    if (!failure_.empty())
        return;
    const std::string target = fileName_.isEmpty() ? std::string("standard output")
                                                   : quotedName(fileName_.toStdString());
    failure_ = "cannot write " + target + ": " + reason.toStdString();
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
        writeFailed(QString::fromLocal8Bit(std::strerror(errno)));
}

void Output::bytes(const unsigned char *data, std::size_t size)
{
    if (!failure_.empty())
        return;
    if (file_) {
        if (file_->write(reinterpret_cast<const char *>(data), static_cast<qint64>(size))
            != static_cast<qint64>(size))
            writeFailed(file_->errorString());
        return;
    }
    if (std::fwrite(data, 1, size, stdout) != size)
        writeFailed(QString::fromLocal8Bit(std::strerror(errno)));
}

bool Output::finish(bool keep, std::string &why)
{
    if (file_) {
        if (!keep || !failure_.empty())
            file_->cancelWriting();
        else if (!file_->commit())
            writeFailed(file_->errorString());
        // An uncommitted temporary file is removed here.
        file_.reset();
    } else if (failure_.empty() && std::fflush(stdout) != 0) {
        writeFailed(QString::fromLocal8Bit(std::strerror(errno)));
    }
    why = failure_;
    return failure_.empty();
}

} // namespace varnel
