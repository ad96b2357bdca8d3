// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_READ_FAILURE_H
#define VARNEL_KEYHASH_READ_FAILURE_H

// Why an input (a key file, a check file, standard input) could not be read,
// as a value, and in the words that the tool's messages use. Every reader of
// the tool's inputs shares it.

#include "KeyFile.h"

#include <cstddef>
#include <string>

namespace varnel {

struct ReadFailure {
    core::OpenRefusal refusal = core::OpenRefusal::None;
    int error = 0;        // errno, for CannotOpen
    bool opened = false;  // the input was open: a CannotOpen is a failed read
    explicit operator bool() const { return refusal != core::OpenRefusal::None; }
};

// What a read failure is, in plain words: "cannot be opened: <reason>",
// "is a directory", "larger than 16 MiB, which no <what> is", ...
std::string failureText(const ReadFailure &failure, std::size_t limit, const char *what);

// The system's own words for a failure to open (strerror), or failureText
// for the others.
std::string systemReason(const ReadFailure &failure, std::size_t limit, const char *what);

} // namespace varnel

#endif
