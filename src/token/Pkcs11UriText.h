// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_PKCS11_URI_TEXT_H
#define VARNEL_TOKEN_PKCS11_URI_TEXT_H

// What is read of a pkcs11: URI before p11-kit sees it: its pin-value query
// attribute is taken out, so that the PIN lands in wiped memory only and the
// rest of the URI may be handed on, shown and quoted in messages.

#include "SecretBytes.h"

#include <string>
#include <string_view>

namespace varnel {
namespace token {

struct UriWithoutPin {
    enum class Problem {
        None,
        Repeated,    // pin-value more than once
        BadEncoding, // a % in the PIN not followed by two hex digits
        InPath       // a pin-value among the path attributes, where RFC 7512 has none
    };
    // The URI without its pin-value attributes (and without the "?" when
    // the query held nothing else); the URI as given when it has none.
    std::string uri;
    bool hasPin = false;
    // A pin-value was given. The PIN, percent-decoded, when there is no
    // problem.
    SecretBytes pin;
    Problem problem = Problem::None;
};

UriWithoutPin takePinValue(std::string_view uri);

} // namespace token
} // namespace varnel

#endif
