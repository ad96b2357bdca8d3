// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_PIN_SOURCE_H
#define VARNEL_TOKEN_PIN_SOURCE_H

// The PIN that a URI's pin-source names (RFC 7512): a file, by a "file:" URI
// or a path. Nothing else is read: no program is run and nothing is asked.

#include "SecretBytes.h"
#include "Status.h"

#include <cstddef>
#include <string>

namespace varnel {
namespace token {

// No PIN is longer; a longer file is refused unread.
constexpr std::size_t kLongestPin = 1024;

struct PinFromSource {
    // Written, or why there is no PIN: BadUri (a source that is not a file),
    // CannotOpen, NotRegularFile.
    core::Status status = core::Status::Written;
    std::string failure;
    // The file's bytes without one line end at the end.
    SecretBytes pin;
};

PinFromSource readPinSource(const std::string &source);

} // namespace token
} // namespace varnel

#endif
