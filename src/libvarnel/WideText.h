// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_WIDE_TEXT_H
#define VARNEL_WIDE_TEXT_H

#include "NpMessage.h"

#include <cstddef>

namespace varnel {

// The message (ASCII) as wide characters, for streams that take no narrow
// write; made at compile time.
struct WideMessage {
    wchar_t text[sizeof kNpTooLargeMessage];
};
constexpr WideMessage widened(const char (&narrow)[sizeof kNpTooLargeMessage])
{
    WideMessage wide{};
    for (std::size_t i = 0; i < sizeof narrow; ++i)
        wide.text[i] = static_cast<wchar_t>(static_cast<unsigned char>(narrow[i]));
    return wide;
}
constexpr WideMessage kWideNpTooLargeMessage = widened(kNpTooLargeMessage);

} // namespace varnel

#endif
