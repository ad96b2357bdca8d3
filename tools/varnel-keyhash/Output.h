// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OUTPUT_H
#define VARNEL_KEYHASH_OUTPUT_H

// Where the tool's results go: standard output, or a file that is written
// under a temporary name in its folder and renamed into place only when the
// run succeeds, so that a failed run leaves no partial or empty file. Every
// write is checked; the first failure is kept and reported once.

#include "ReplacingFile.h"

#include <QtCore/QString>

#include <memory>
#include <string>

namespace varnel {

class Output {
public:
    // Standard output when `fileName` is empty.
    explicit Output(const QString &fileName);
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Opens the temporary file; false with `why` when it cannot be made.
    bool open(std::string &why);

    // UTF-8 text (wide characters on a Windows console).
    void text(const std::string &utf8);
    // Bytes, unchanged.
    void bytes(const unsigned char *data, std::size_t size);

    // Flushes standard output, or renames the file into place when `keep`
    // (and removes the temporary file otherwise). False, with the message to
    // report in `why`, when any output was lost.
    bool finish(bool keep, std::string &why);

private:
    void writeFailed(const std::string &reason);

    QString fileName_;
    std::unique_ptr<ReplacingFile> file_;
    std::string failure_;
};

} // namespace varnel

#endif
