// SPDX-License-Identifier: Apache-2.0
#include "hashing/TokenKeys.h"

#include "hashing/KeyHasher.h"

#include "TokenKey.h"

namespace varnel {

bool isTokenUri(const std::string &bytes)
{
    return token::isPkcs11Uri(bytes);
}

std::string displayedName(const std::string &bytes)
{
    return isTokenUri(bytes) ? token::uriForDisplay(bytes) : bytes;
}

#if defined(_WIN32)
bool isTokenUri(const FileName &name)
{
    return isTokenUri(nameBytes(name));
}

std::string displayedName(const FileName &name)
{
    return displayedName(nameBytes(name));
}
#endif

InputOutcome hashTokenKey(const FileName &uri)
{
    const token::TokenKey key = token::readTokenKey(nameBytes(uri));
    InputOutcome outcome;
    switch (key.status) {
    case core::Status::Written:
    case core::Status::ModulusTooShort:
    case core::Status::ModulusTooLong:
        outcome.keys.push_back(hashModulus({key.modulus.data(), key.modulus.size()}));
        break;
    default:
        outcome.status = key.status;
        outcome.failure = key.failure.empty() ? core::statusInfo(key.status).text : key.failure;
        break;
    }
    return outcome;
}

InputOutcome hashNamedInput(const FileName &name, bool all, ReadBuffers &buffers)
{
    return isTokenUri(name) ? hashTokenKey(name) : hashKeyFile(name, all, buffers);
}

bool tokenSearchesLeftBehind()
{
    return token::searchesLeftBehind() > 0;
}

} // namespace varnel
