// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_PEM_MARKERS_H
#define VARNEL_CORE_PEM_MARKERS_H

// The marks of a PEM block's BEGIN and END lines, "-----BEGIN LABEL-----"
// and "-----END LABEL-----": for the core's PEM reader and the tool's.

#include <cstddef>

namespace varnel {
namespace core {
namespace pem {

constexpr char kBegin[] = "-----BEGIN ";
constexpr char kEnd[] = "-----END ";
constexpr char kDashes[] = "-----";
constexpr std::size_t kBeginLength = sizeof kBegin - 1;
constexpr std::size_t kEndLength = sizeof kEnd - 1;
constexpr std::size_t kDashesLength = sizeof kDashes - 1;

} // namespace pem
} // namespace core
} // namespace varnel

#endif
