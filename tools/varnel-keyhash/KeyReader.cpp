// SPDX-License-Identifier: Apache-2.0
#include "KeyReader.h"

#include "Der.h"
#include "PemScanner.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <climits>
#include <cstring>

namespace varnel {
namespace {

struct Pkcs12Free {
    void operator()(PKCS12 *p12) const { PKCS12_free(p12); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;

std::string kindOf(int type)
{
    switch (type) {
    case EVP_PKEY_EC:
        return "EC";
    case EVP_PKEY_DSA:
        return "DSA";
    case EVP_PKEY_DH:
        return "DH";
    case EVP_PKEY_ED25519:
        return "Ed25519";
    case EVP_PKEY_ED448:
        return "Ed448";
    default: {
        const char *name = OBJ_nid2sn(type);
        return name ? name : "unknown";
    }
    }
}

// Collects what one input held, in order of appearance.
class Findings {
public:
    explicit Findings(std::size_t wanted) : wanted_(wanted) {}

    bool done() const { return keys_.size() >= wanted_; }
    // Something was recognised: a key of any kind or a form that is named.
    bool recognised() const { return !keys_.empty() || encrypted_ || !otherKind_.empty() || form_ != UnreadForm::None; }

    void offer(RsaPtr rsa)
    {
        if (rsa && !done())
            keys_.push_back(std::move(rsa));
    }

    void sawOtherKey(int type)
    {
        if (otherKind_.empty())
            otherKind_ = kindOf(type);
    }

    void sawForm(UnreadForm form)
    {
        if (form_ == UnreadForm::None)
            form_ = form;
    }

    void sawEncryptedKey() { encrypted_ = true; }

    KeyReadResult result()
    {
        KeyReadResult r;
        if (!keys_.empty()) {
            r.outcome = KeyReadOutcome::RsaKey;
            r.keys = std::move(keys_);
        } else if (encrypted_) {
            r.outcome = KeyReadOutcome::EncryptedPrivateKey;
        } else {
            r.outcome = KeyReadOutcome::NoRsaKey;
            r.otherKeyKind = otherKind_;
            if (otherKind_.empty())
                r.form = form_;
        }
        return r;
    }

private:
    std::size_t wanted_;
    std::vector<RsaPtr> keys_;
    std::string otherKind_;
    UnreadForm form_ = UnreadForm::None;
    bool encrypted_ = false;
};

long lengthOf(std::size_t size)
{
    return size > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(size);
}

// A SubjectPublicKeyInfo. The RSA reader is quick; the generic one, which
// builds a key through OpenSSL's decoders, runs only to name another type.
void readSpki(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    RsaPtr rsa(d2i_RSA_PUBKEY(nullptr, &p, lengthOf(size)));
    if (rsa) {
        findings.offer(std::move(rsa));
        return;
    }
    p = der;
    const EvpPkeyPtr pkey(d2i_PUBKEY(nullptr, &p, lengthOf(size)));
    if (pkey)
        findings.sawOtherKey(EVP_PKEY_base_id(pkey.get()));
}

// What a bare RSAPublicKey must look like to be taken for one when nothing
// labels it: any other SEQUENCE of two INTEGERs (DH parameters, an ECDSA
// signature) has the same shape.
bool plausibleRsaPublicKey(const RSA *rsa)
{
    const BIGNUM *n = nullptr;
    const BIGNUM *e = nullptr;
    RSA_get0_key(rsa, &n, &e, nullptr);
    return n && e && BN_is_odd(n) && BN_is_odd(e) && !BN_is_one(e) && BN_cmp(e, n) < 0;
}

void readRsaPublicKey(const unsigned char *der, std::size_t size, bool labelled, Findings &findings)
{
    const unsigned char *p = der;
    RsaPtr rsa(d2i_RSAPublicKey(nullptr, &p, lengthOf(size)));
    if (rsa && (labelled || plausibleRsaPublicKey(rsa.get())))
        findings.offer(std::move(rsa));
}

void readRsaPrivateKey(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    findings.offer(RsaPtr(d2i_RSAPrivateKey(nullptr, &p, lengthOf(size))));
}

// A PKCS #8 PrivateKeyInfo: an RSA key inside is read directly, others are
// only named.
void readPkcs8(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    const Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, lengthOf(size)));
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
    const EvpPkeyPtr pkey(EVP_PKCS82PKEY(info.get()));
    if (pkey)
        findings.sawOtherKey(EVP_PKEY_base_id(pkey.get()));
}

void readEncryptedPkcs8(const unsigned char *der, std::size_t size, Findings &findings)
{
    const unsigned char *p = der;
    if (X509SigPtr(d2i_X509_SIG(nullptr, &p, lengthOf(size))))
        findings.sawEncryptedKey();
}

// A signed structure: SEQUENCE { body SEQUENCE, algorithm SEQUENCE,
// signature BIT STRING }, as certificates and requests are.
bool signedBodyOf(const der::Element &top, der::Element &body)
{
    der::Children parts(top);
    der::Element algorithm;
    der::Element signature;
    return top.isSequence() && parts.next(body) && body.isSequence() && parts.next(algorithm)
           && algorithm.isSequence() && parts.next(signature) && signature.isBitString() && parts.atEnd();
}

// The subject public key of a TBSCertificate: [0] version (optional), serial
// number, signature algorithm, issuer, validity, subject, then the key.
bool certificateKeyOf(const der::Element &tbs, der::Element &spki)
{
    der::Children fields(tbs);
    der::Element field;
    if (!fields.next(field))
        return false;
    if (field.isContext(0) && !fields.next(field))
        return false;
    if (!field.isInteger())
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!fields.next(field) || !field.isSequence())
            return false;
    }
    return fields.next(spki) && spki.isSequence();
}

// The subject public key of a CertificationRequestInfo: version 0, subject,
// the key, [0] attributes.
bool requestKeyOf(const der::Element &info, der::Element &spki)
{
    der::Children fields(info);
    der::Element version;
    der::Element subject;
    der::Element attributes;
    return fields.next(version) && der::smallInteger(version) == 0 && fields.next(subject)
           && subject.isSequence() && fields.next(spki) && spki.isSequence() && fields.next(attributes)
           && attributes.isContext(0) && fields.atEnd();
}

enum class SignedKind { Certificate, Request };

// The key of a certificate or a certificate request that starts at `der`
// (anything may follow it, as in a trusted certificate).
void readSignedKey(const unsigned char *der, std::size_t size, SignedKind kind, Findings &findings)
{
    der::Element top;
    der::Element body;
    der::Element spki;
    if (!der::readElement(der, der + size, top) || !signedBodyOf(top, body))
        return;
    const bool found = kind == SignedKind::Certificate ? certificateKeyOf(body, spki) : requestKeyOf(body, spki);
    if (found)
        readSpki(spki.begin, spki.size(), findings);
}

// DER has no label: the shape of the outer SEQUENCE tells the form.
void readDer(const der::Element &top, Findings &findings)
{
    if (!top.isSequence())
        return;
    constexpr int kSeen = 3;
    der::Element kids[kSeen];
    int count = 0;
    int integers = 0;
    der::Children children(top);
    for (der::Element kid; children.next(kid); ++count) {
        if (count < kSeen)
            kids[count] = kid;
        if (kid.isInteger())
            ++integers;
    }
    if (!children.atEnd() || count < 2)
        return;

    const unsigned char *der = top.begin;
    const std::size_t size = top.size();
    der::Element body;
    der::Element spki;
    if (count == 2 && kids[0].isSequence() && kids[1].isBitString()) {
        readSpki(der, size, findings);
    } else if (signedBodyOf(top, body)) {
        if (requestKeyOf(body, spki) || certificateKeyOf(body, spki))
            readSpki(spki.begin, spki.size(), findings);
    } else if (count == 2 && kids[0].isSequence() && kids[1].isOctetString()) {
        readEncryptedPkcs8(der, size, findings);
    } else if (count == 2 && integers == 2) {
        readRsaPublicKey(der, size, /*labelled=*/false, findings);
    } else if (count >= 9 && kids[0].isInteger() && kids[1].isInteger() && kids[2].isInteger()) {
        readRsaPrivateKey(der, size, findings);
    } else if (count >= 3 && kids[0].isInteger() && kids[1].isSequence() && kids[2].isOctetString()) {
        readPkcs8(der, size, findings);
    } else if (der::smallInteger(kids[0]) == 3 && kids[1].isSequence() && count <= 3) {
        const unsigned char *p = der;
        if (Pkcs12Ptr(d2i_PKCS12(nullptr, &p, lengthOf(size))))
            findings.sawForm(UnreadForm::Pkcs12);
    } else if (der::smallInteger(kids[0]) == 1 && kids[1].isOctetString() && count <= 4) {
        findings.sawForm(UnreadForm::EcPrivateKey);
    }
}

void readPemBlock(const PemBlock &block, std::vector<unsigned char> &der, Findings &findings)
{
    const std::string &label = block.label;
    if (label == "OPENSSH PRIVATE KEY") {
        findings.sawForm(UnreadForm::OpenSshPrivateKey);
        return;
    }
    const bool known = label == PEM_STRING_PUBLIC || label == PEM_STRING_RSA_PUBLIC || label == PEM_STRING_RSA
                       || label == PEM_STRING_PKCS8INF || label == PEM_STRING_PKCS8
                       || label == PEM_STRING_X509 || label == PEM_STRING_X509_OLD
                       || label == PEM_STRING_X509_TRUSTED || label == PEM_STRING_X509_REQ
                       || label == PEM_STRING_X509_REQ_OLD || label == PEM_STRING_ECPRIVATEKEY;
    bool encrypted = false;
    if (!known || !decodePemBody(block, der, encrypted))
        return;
    if (label == PEM_STRING_ECPRIVATEKEY) {
        findings.sawForm(UnreadForm::EcPrivateKey);
        return;
    }
    // Encryption headers make the bytes unreadable without a pass phrase,
    // which is never asked for.
    if (encrypted) {
        if (label == PEM_STRING_RSA)
            findings.sawEncryptedKey();
        return;
    }

    const unsigned char *bytes = der.data();
    const std::size_t size = der.size();
    if (label == PEM_STRING_PUBLIC)
        readSpki(bytes, size, findings);
    else if (label == PEM_STRING_RSA_PUBLIC)
        readRsaPublicKey(bytes, size, /*labelled=*/true, findings);
    else if (label == PEM_STRING_RSA)
        readRsaPrivateKey(bytes, size, findings);
    else if (label == PEM_STRING_PKCS8INF)
        readPkcs8(bytes, size, findings);
    else if (label == PEM_STRING_PKCS8)
        readEncryptedPkcs8(bytes, size, findings);
    else if (label == PEM_STRING_X509_REQ || label == PEM_STRING_X509_REQ_OLD)
        readSignedKey(bytes, size, SignedKind::Request, findings);
    else
        readSignedKey(bytes, size, SignedKind::Certificate, findings);
}

void readPem(const unsigned char *data, std::size_t size, Findings &findings)
{
    PemScanner scanner(data, size);
    PemBlock block;
    std::vector<unsigned char> der;
    while (!findings.done() && scanner.next(block))
        readPemBlock(block, der, findings);
}

bool startsWith(const unsigned char *p, const unsigned char *end, const char *text)
{
    const std::size_t length = std::strlen(text);
    return static_cast<std::size_t>(end - p) >= length && std::memcmp(p, text, length) == 0;
}

// The one-line OpenSSH public key ("ssh-rsa AAAA... comment") and the SSH2
// public key file.
void readSshText(const unsigned char *data, std::size_t size, Findings &findings)
{
    const unsigned char *p = data;
    const unsigned char *end = data + size;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    if (startsWith(p, end, "---- BEGIN SSH2 PUBLIC KEY ----")) {
        findings.sawForm(UnreadForm::Ssh2PublicKey);
        return;
    }
    if (!startsWith(p, end, "ssh-") && !startsWith(p, end, "ecdsa-sha2-") && !startsWith(p, end, "sk-"))
        return;
    while (p < end && *p != ' ' && *p != '\t' && *p != '\n')
        ++p;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // Every key blob starts with the length of its type name, 00 00 00 0x.
    if (startsWith(p, end, "AAAA"))
        findings.sawForm(UnreadForm::OpenSshPublicKey);
}

} // namespace

KeyReadResult readRsaKeys(const unsigned char *data, std::size_t size, std::size_t wanted)
{
    Findings findings(wanted);
    if (data && size > 0) {
        // One complete DER structure is DER, whatever text its bytes hold;
        // otherwise PEM blocks when there are any, else DER followed by
        // anything.
        der::Element top;
        const bool oneDer = der::isOneSequence(data, size);
        if (oneDer && der::readElement(data, data + size, top))
            readDer(top, findings);
        if (!findings.recognised()) {
            if (containsPemBegin(data, size))
                readPem(data, size, findings);
            else if (!oneDer && der::readElement(data, data + size, top))
                readDer(top, findings);
        }
        if (!findings.recognised())
            readSshText(data, size, findings);
    }
    // Failed attempts leave entries on this thread's error queue; none of
    // them is reported, so drop them.
    ERR_clear_error();
    return findings.result();
}

} // namespace varnel
