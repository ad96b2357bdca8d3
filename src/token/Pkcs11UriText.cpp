// SPDX-License-Identifier: Apache-2.0
// The text of a pkcs11: URI: its scheme, and its pin-value taken out.
// Platform-free, so that every build (the Windows one too) shows URIs alike.
#include "Pkcs11UriText.h"
#include "TokenKey.h"

#include <cctype>
#include <vector>

namespace varnel {
namespace token {
namespace {

// Recognises pkcs11: URIs and separates the PIN from the rest, so that the URI can be shown
// without it. takePinValue() splits the URI at the first "?", has withoutPinValues() filter both
// halves, and decodes the value only if it stands once, in the query. uriForDisplay() takes the
// same path and keeps just the text.
constexpr std::string_view kScheme = "pkcs11:";
constexpr std::string_view kPinValue = "pin-value";

// Gives -1 for a character that is no hex digit, which decodeInto() takes as bad encoding.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes `value` into `pin`, which has room for all of it.
bool decodeInto(std::string_view value, SecretBytes &pin)
{
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            pin.push_back(static_cast<unsigned char>(value[i]));
            continue;
        }
        // Both digits must be there: "%41" passes with i + 2 = 2 below the size 3, while "%4" is
        // refused.
        if (i + 2 >= value.size())
            return false;
        const int high = hexValue(value[i + 1]);
        const int low = hexValue(value[i + 2]);
        if (high < 0 || low < 0)
            return false;
        pin.push_back(static_cast<unsigned char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// `part` (the path or the query of a URI, whose attributes `separator`
// parts) without its pin-value attributes, whose values go to `values`.
std::string withoutPinValues(std::string_view part, char separator, std::vector<std::string_view> &values)
{
    std::string left;
    for (;;) {
        const std::size_t end = part.find(separator);
        // Without a further separator end is npos, and substr then takes all that is left.
        const std::string_view attribute = part.substr(0, end);
        const std::size_t equals = attribute.find('=');
        // The name must match exactly and in lower case. A bare "pin-value" without "=" counts
        // too, with an empty value.
        if (attribute.substr(0, equals) == kPinValue) {
            values.push_back(equals == std::string_view::npos ? std::string_view() : attribute.substr(equals + 1));
        } else if (!attribute.empty()) {
            // The separator is written only between attributes that stay, so a removed or empty
            // one leaves no stray separator behind.
            if (!left.empty())
                left += separator;
            left += attribute;
        }
        if (end == std::string_view::npos)
            return left;
        part = part.substr(end + 1);
    }
}

} // namespace

// The scheme is compared without regard to case, as URI schemes are; kScheme must therefore stay
// in lower case.
bool isPkcs11Uri(std::string_view text)
{
    if (text.size() < kScheme.size())
        return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i])
            return false;
    return true;
}

UriWithoutPin takePinValue(std::string_view uri)
{
    UriWithoutPin result;
    if (!isPkcs11Uri(uri)) {
        result.uri = std::string(uri);
        return result;
    }
    const std::size_t question = uri.find('?');
    const std::string_view path = uri.substr(kScheme.size(), question == std::string_view::npos
                                                                  ? std::string_view::npos
                                                                  : question - kScheme.size());
    const std::string_view query = question == std::string_view::npos ? std::string_view() : uri.substr(question + 1);
    // These views point into the caller's text, so the value is decoded into result.pin before the
    // function returns.
    std::vector<std::string_view> inPath;
    std::vector<std::string_view> inQuery;
    const std::string pathLeft = withoutPinValues(path, ';', inPath);
    const std::string queryLeft = withoutPinValues(query, '&', inQuery);
    // Without a PIN the URI goes back exactly as it came, empty attributes included.
    if (inPath.empty() && inQuery.empty()) {
        result.uri = std::string(uri);
        return result;
    }
    // Keeps the scheme as the caller spelled it. "pkcs11:token=a?pin-value=1234" becomes
    // "pkcs11:token=a", without the "?" because no query is left.
    result.uri = std::string(uri.substr(0, kScheme.size())) + pathLeft;
    if (!queryLeft.empty())
        result.uri += "?" + queryLeft;
    // Set even when the PIN cannot be used, so a caller has to look at problem as well before it
    // takes pin.
    result.hasPin = true;
    if (!inPath.empty()) {
        result.problem = UriWithoutPin::Problem::InPath;
    } else if (inQuery.size() > 1) {
        result.problem = UriWithoutPin::Problem::Repeated;
    } else {
        // Decoding never makes a value longer, as three characters become one byte, so the encoded
        // length is room enough.
        result.pin = SecretBytes(inQuery.front().size());
        if (!decodeInto(inQuery.front(), result.pin)) {
            result.problem = UriWithoutPin::Problem::BadEncoding;
            // Drops the bytes decoded before the bad escape, so that part of a PIN is not handed
            // on.
            result.pin = SecretBytes();
        }
    }
    return result;
}

std::string uriForDisplay(std::string_view uri)
{
    return takePinValue(uri).uri;
}

} // namespace token
} // namespace varnel
