// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_OUTPUT_H
#define VARNEL_KEYHASH_OUTPUT_H

// Where the tool's results go: standard output, or a file that is written
// under a temporary name in its folder and renamed into place only when the
// run succeeds, so that a failed run leaves no partial or empty file. A file
// that is one of the tool's own standard streams (-o /dev/stdout) is written
// as that stream, not replaced. Every write is checked; the first failure
// is kept and reported once.

#include "system/FileNames.h"
#include "system/ReplacingFile.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace varnel {

class Output {
public:
    // Standard output when `fileName` is empty.
    explicit Output(const FileName &fileName);
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Opens the temporary file; false with `why` when it cannot be made.
    bool open(std::string &why);

    // UTF-8 text (wide characters on a Windows console).
    void text(const std::string &utf8);
    // Bytes, unchanged.
    void bytes(const unsigned char *data, std::size_t size);

    // The output goes to a file that it replaces (not to a stream).
    bool replacesFile() const { return file_ != nullptr; }
    // True when `input` is the file that this output replaces.
    bool replaces(const FileIdentity &input) const;
    // The run read (or would have read) its own target, a file that
    // replaces() named: the output is then never put in place.
    void readsTarget() { targetRead_ = true; }

    // Flushes standard output, or renames the file into place when `keep`
    // (and removes the temporary file otherwise). False, with the message to
    // report in `why`, when any output was lost.
    bool finish(bool keep, std::string &why);

private:
    void writeFailed(const std::string &reason);
    std::string targetName() const;

    FileName fileName_;
    std::FILE *stream_ = nullptr; // when written as a stream
    std::unique_ptr<ReplacingFile> file_;
    FileIdentity targetIdentity_;
    bool targetRead_ = false;
    std::string failure_;
};

// Empty when `target` (the -o FILE) is none of `inputs` ("-" is standard
// input); otherwise the usage message that refuses it, before anything is
// read or written. A target that is one of the tool's standard streams is
// written as a stream, so it is not refused.
std::string targetAmongInputs(const FileName &target, const std::vector<FileName> &inputs);

} // namespace varnel

#endif
