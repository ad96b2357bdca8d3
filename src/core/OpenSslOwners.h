// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_OPENSSL_OWNERS_H
#define VARNEL_OPENSSL_OWNERS_H

// Scoped owners for the OpenSSL handles and standard I/O streams that one call
// makes, so that every return and every exception releases them.

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

namespace varnel {

// Each deleter here is a stateless functor that calls the one release function matching its type,
// and the aliases below pair it with std::unique_ptr. The deleter runs when the owner is
// destroyed, reset or assigned over, and not at all when it holds null. release() gives the
// pointer up unfreed, for when another owner takes it.
struct BignumFree {
    void operator()(BIGNUM *bn) const { BN_free(bn); }
};
struct BnCtxFree {
    void operator()(BN_CTX *ctx) const { BN_CTX_free(ctx); }
};
struct RsaFree {
    void operator()(RSA *rsa) const { RSA_free(rsa); }
};
// Frees the whole chain from this BIO on, so a BIO linked below it must not have an owner of its
// own.
struct BioFreeAll {
    void operator()(BIO *bio) const { BIO_free_all(bio); }
};
struct EvpPkeyFree {
    void operator()(EVP_PKEY *pkey) const { EVP_PKEY_free(pkey); }
};
struct Pkcs8Free {
    void operator()(PKCS8_PRIV_KEY_INFO *info) const { PKCS8_PRIV_KEY_INFO_free(info); }
};
struct X509SigFree {
    void operator()(X509_SIG *sig) const { X509_SIG_free(sig); }
};
struct OpenSslFree {
    void operator()(void *p) const { OPENSSL_free(p); }
};
// unique_ptr skips null, which fclose does not accept.
struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

using BignumPtr = std::unique_ptr<BIGNUM, BignumFree>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxFree>;
using RsaPtr = std::unique_ptr<RSA, RsaFree>;
using BioPtr = std::unique_ptr<BIO, BioFreeAll>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free>;
using X509SigPtr = std::unique_ptr<X509_SIG, X509SigFree>;
template <typename T>
using OpenSslMemPtr = std::unique_ptr<T, OpenSslFree>;
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

} // namespace varnel

#endif
