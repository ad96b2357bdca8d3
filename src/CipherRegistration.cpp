// SPDX-License-Identifier: Apache-2.0
#include "CipherRegistration.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

namespace varnel {
namespace {

// Constant-initialised: nothing runs when the module is loaded.
CRYPTO_ONCE tableFilled = CRYPTO_ONCE_STATIC_INIT;

void fillCipherTable()
{
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
}

bool leadsTo(const char *name, const EVP_CIPHER *cipher)
{
    return OBJ_NAME_get(name, OBJ_NAME_TYPE_CIPHER_METH) == reinterpret_cast<const char *>(cipher);
}

} // namespace

void registerAes256Cbc()
{
    CRYPTO_THREAD_run_once(&tableFilled, fillCipherTable);
    const EVP_CIPHER *const cipher = EVP_aes_256_cbc();
    if (!leadsTo(SN_aes_256_cbc, cipher) || !leadsTo(LN_aes_256_cbc, cipher))
        EVP_add_cipher(cipher);
}

} // namespace varnel
