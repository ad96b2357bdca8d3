// SPDX-License-Identifier: Apache-2.0
#include "CipherRegistration.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

namespace varnel {
namespace {

// Constant-initialised: nothing runs when the module is loaded.
CRYPTO_ONCE tableFilled = CRYPTO_ONCE_STATIC_INIT;
// Written once, inside the once-lock; every later reader has passed it.
bool namesFoldCase = false;

bool leadsTo(const char *name, const EVP_CIPHER *cipher)
{
    return OBJ_NAME_get(name, OBJ_NAME_TYPE_CIPHER_METH) == reinterpret_cast<const char *>(cipher);
}

void addWhereMissing(const EVP_CIPHER *cipher)
{
    if (!leadsTo(SN_aes_256_cbc, cipher) || (!namesFoldCase && !leadsTo(LN_aes_256_cbc, cipher)))
        EVP_add_cipher(cipher);
}

void fillCipherTable()
{
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
    const EVP_CIPHER *const cipher = EVP_aes_256_cbc();
    addWhereMissing(cipher);
    // OpenSSL 3 compares the names of its table without regard to case, so
    // "AES-256-CBC" and "aes-256-cbc" are one entry, and looking one of them
    // up tells about both. A spelling that no one registers shows it: it
    // finds the cipher only in a table that folds case. (OpenSSL 1.1 keeps
    // the two names apart; then both are looked up on every call.)
    namesFoldCase = leadsTo("Aes-256-Cbc", cipher);
}

} // namespace

void registerAes256Cbc()
{
    CRYPTO_THREAD_run_once(&tableFilled, fillCipherTable);
    addWhereMissing(EVP_aes_256_cbc());
}

} // namespace varnel
