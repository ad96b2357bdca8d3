// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_LIMITS_H
#define VARNEL_CORE_LIMITS_H

#include <cstddef>

namespace varnel {
namespace core {

// No key file is larger: a larger file (or one that grows past this while it
// is read) is refused, which bounds the memory and the time one call takes.
constexpr std::size_t kMaxKeyFileMiB = 16;
constexpr std::size_t kMaxKeyFileSize = kMaxKeyFileMiB << 20;

} // namespace core
} // namespace varnel

#endif
