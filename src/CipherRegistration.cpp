// SPDX-License-Identifier: Apache-2.0
#include "CipherRegistration.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

namespace varnel {

void registerAes256Cbc()
{
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
    const EVP_CIPHER *const cipher = EVP_aes_256_cbc();
    const int nid = EVP_CIPHER_nid(cipher);
    const auto registered = [cipher](const char *name) {
        return OBJ_NAME_get(name, OBJ_NAME_TYPE_CIPHER_METH) == reinterpret_cast<const char *>(cipher);
    };
    if (!registered(OBJ_nid2sn(nid)) || !registered(OBJ_nid2ln(nid)))
        EVP_add_cipher(cipher);
}

} // namespace varnel
