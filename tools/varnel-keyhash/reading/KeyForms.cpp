// SPDX-License-Identifier: Apache-2.0
#include "reading/KeyForms.h"

#include "reading/Der.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <climits>

namespace varnel {
namespace {

// 1.2.840.113549.1.1.1 and 1.2.840.113549.1.1.10.
constexpr unsigned char kRsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
constexpr unsigned char kRsassaPss[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A};

// Whether a SubjectPublicKeyInfo names an algorithm other than RSA:
// SEQUENCE { SEQUENCE { OBJECT IDENTIFIER, ... }, BIT STRING }.
bool namesOtherAlgorithm(const unsigned char *der, std::size_t size)
{
    der::Element top;
    der::Element algorithm;
    der::Element oid;
    if (!der::readElement(der, der + size, top) || !top.isSequence())
        return false;
    der::Children parts(top);
    if (!parts.next(algorithm) || !algorithm.isSequence())
        return false;
    der::Children fields(algorithm);
    return fields.next(oid) && oid.isObjectIdentifier() && !oid.isObject(kRsaEncryption)
           && !oid.isObject(kRsassaPss);
}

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

// The RSA reader runs only on RSA keys, and the generic one, which builds a
// key through OpenSSL's decoders, only to name the first key of another kind:
// a file of many such keys is read at the speed of its search.
void readSpki(const unsigned char *der, std::size_t size, Findings &findings)
{
    if (!namesOtherAlgorithm(der, size)) {
        const unsigned char *p = der;
        RsaPtr rsa(d2i_RSA_PUBKEY(nullptr, &p, derLength(size)));
        if (rsa) {
            findings.offer(std::move(rsa));
            return;
        }
    }
    if (!findings.wantsOtherKind())
        return;
    const unsigned char *p = der;
    const EvpPkeyPtr pkey(d2i_PUBKEY(nullptr, &p, derLength(size)));
    if (pkey)
        findings.sawOtherKey(EVP_PKEY_base_id(pkey.get()));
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
