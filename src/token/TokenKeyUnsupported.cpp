// SPDX-License-Identifier: Apache-2.0
// A build without PKCS #11 (Windows, or VARNEL_WITH_PKCS11 off): every URI
// gets the same answer, so that hosts and the tool need no build of their own.
#include "TokenKey.h"

namespace varnel {
namespace token {

int searchesLeftBehind()
{
    return 0;
}

TokenKey readTokenKey(std::string_view, std::chrono::milliseconds)
{
    return TokenKey::refused(core::Status::Unsupported, "this build of libVarnel reads no PKCS #11 tokens");
}

} // namespace token
} // namespace varnel
