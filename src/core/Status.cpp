// SPDX-License-Identifier: Apache-2.0
#include "Status.h"

#include "FixedText.h"
#include "KeyHashLayout.h"
#include "Limits.h"

namespace varnel {
namespace core {
namespace {

constexpr auto kTooLargeText = fixedText("larger than any key file (") + decimalText<kMaxKeyFileMiB>()
                               + fixedText(" MiB)");
constexpr auto kTooShortText = fixedText("the modulus is too short for a key hash (it must be above 2^")
                               + decimalText<layout::kModulusLowerBoundExponent>() + fixedText(")");
constexpr auto kTooLongText = fixedText("the modulus is too long for a key hash (it must have at most ")
                              + decimalText<layout::kLongestModulusBits>() + fixedText(" bits)");

} // namespace

constexpr StatusInfo kStatusTable[kStatusCount] = {
    {Status::Written, "ok", "the output was written"},
    {Status::NullArgument, "null_argument", "a required argument is null"},
    {Status::CannotOpen, "cannot_open", "the file cannot be opened"},
    {Status::NotRegularFile, "not_regular_file", "not a regular file"},
    {Status::TooLarge, "too_large", kTooLargeText.c_str()},
    {Status::NoRsaKey, "no_rsa_key", "no RSA public key in it"},
    {Status::Encrypted, "encrypted", "the key is encrypted"},
    {Status::ModulusTooShort, "modulus_too_short", kTooShortText.c_str()},
    {Status::ModulusTooLong, "modulus_too_long", kTooLongText.c_str()},
    {Status::OpenSslFailure, "openssl", "OpenSSL failed or cannot be used"},
    {Status::NoMatch, "no_match", "nothing in the tokens matches the URI"},
    {Status::Ambiguous, "ambiguous", "the URI matches more than one key"},
    {Status::TokenFailure, "token_failure", "the PKCS #11 module or token failed or did not answer"},
    {Status::BadUri, "bad_uri", "not a usable pkcs11: URI"},
    {Status::Unsupported, "unsupported", "PKCS #11 tokens cannot be used here"},
};

namespace {

// Each entry sits at its own value, so that a status indexes the table.
constexpr bool tableInOrder()
{
    for (std::size_t i = 0; i < kStatusCount; ++i)
        if (static_cast<std::size_t>(kStatusTable[i].status) != i)
            return false;
    return true;
}

} // namespace

static_assert(tableInOrder(), "kStatusTable lists the statuses in the order of their values");

const StatusInfo &statusInfo(Status status)
{
    const auto index = static_cast<std::size_t>(status);
    return kStatusTable[index < kStatusCount ? index : static_cast<std::size_t>(Status::OpenSslFailure)];
}

} // namespace core
} // namespace varnel
