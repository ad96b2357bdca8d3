// SPDX-License-Identifier: Apache-2.0
#include "reading/KeyForms.h"

#include "RsaKeyDer.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <climits>

namespace varnel {
namespace {

bool plausibleRsaPublicKey(const RSA *rsa)
{
    const BIGNUM *n = nullptr;
    const BIGNUM *e = nullptr;
    RSA_get0_key(rsa, &n, &e, nullptr);
    return n && e && BN_is_odd(n) && BN_is_odd(e) && !BN_is_one(e) && BN_cmp(e, n) < 0;
}

} // namespace

long derLength(std::size_t size)
{
    return size > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(size);
}

// The key is walked to its modulus (core::readRsaKeyDer, which takes what
// OpenSSL's d2i_RSA_PUBKEY takes), and the generic reader, which builds a key
// through OpenSSL's decoders, runs only to name the first key of another
// kind: a file of many such keys is read at the speed of its search.
void readSpki(const unsigned char *der, std::size_t size, Findings &findings)
{
    const core::RsaKeyDer key = core::readRsaKeyDer(der, size, findings.buffers());
    if (key.finding == core::DerFinding::RsaKey) {
        findings.offerModulus(key.modulus);
        return;
    }
    if (!findings.wantsOtherKind())
        return;
    const unsigned char *p = der;
    const EvpPkeyPtr pkey(d2i_PUBKEY(nullptr, &p, derLength(size)));
    if (pkey)
        findings.sawOtherKey(EVP_PKEY_base_id(pkey.get()));
}

void readWholeSpki(const unsigned char *der, std::size_t size, Findings &findings)
{
    const core::RsaKeyDer key = core::readRsaKeyDer(der, size, findings.buffers());
    if (key.finding == core::DerFinding::RsaKey && key.length == size)
        findings.offerModulus(key.modulus);
}

void readRsaPublicKey(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    findings.offer(RsaPtr(d2i_RSAPublicKey(nullptr, &p, derLength(size))));
}

void readUnlabelledRsaPublicKey(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    RsaPtr rsa(d2i_RSAPublicKey(nullptr, &p, derLength(size)));
    if (rsa && plausibleRsaPublicKey(rsa.get()))
        findings.offer(std::move(rsa));
}

void readRsaPrivateKey(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    findings.offer(RsaPtr(d2i_RSAPrivateKey(nullptr, &p, derLength(size))));
}

void readPkcs8(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    const Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, derLength(size)));
    const ASN1_OBJECT *algorithm = nullptr;
    const unsigned char *key = nullptr;
    int keyLength = 0;
    if (!info || !PKCS8_pkey_get0(&algorithm, &key, &keyLength, nullptr, info.get()))
        return;
    const int nid = OBJ_obj2nid(algorithm);
    if (nid == NID_rsaEncryption || nid == NID_rsassaPss) {
        findings.offer(RsaPtr(d2i_RSAPrivateKey(nullptr, &key, keyLength)));
        return;
    }
    if (!findings.wantsOtherKind())
        return;
    const EvpPkeyPtr pkey(EVP_PKCS82PKEY(info.get()));
    if (pkey)
        findings.sawOtherKey(EVP_PKEY_base_id(pkey.get()));
}

void readEncryptedPkcs8(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    if (X509SigPtr(d2i_X509_SIG(nullptr, &p, derLength(size))))
        findings.sawEncryptedKey();
}

} // namespace varnel
