// SPDX-License-Identifier: Apache-2.0
#include "DerPublicKey.h"

#include <openssl/x509.h>

#include <climits>

namespace varnel {
namespace core {

RsaPtr readDerPublicKey(const unsigned char *der, std::size_t size)
{
    // The structure tells its own length; OpenSSL reads no further than that.
    const long available = size > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(size);
    const unsigned char *p = der;
    RsaPtr rsa(d2i_RSA_PUBKEY(nullptr, &p, available));
    if (!rsa || static_cast<std::size_t>(p - der) != size)
        return nullptr;
    return rsa;
}

} // namespace core
} // namespace varnel
