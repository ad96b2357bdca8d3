#include "KeyReader.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>

namespace varnel {
namespace {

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

// Collects what the blocks of one input held, in order of appearance.
class Findings {
public:
    explicit Findings(std::size_t wanted) : wanted_(wanted) {}

    bool done() const { return keys_.size() >= wanted_; }
    bool anyKey() const { return !keys_.empty(); }

    void offer(EvpPkeyPtr pkey)
    {
        if (!pkey || done())
            return;
        if (EVP_PKEY_base_id(pkey.get()) == EVP_PKEY_RSA || EVP_PKEY_base_id(pkey.get()) == EVP_PKEY_RSA_PSS) {
            RsaPtr rsa(EVP_PKEY_get1_RSA(pkey.get()));
            if (rsa)
                keys_.push_back(std::move(rsa));
        } else if (otherKind_.empty()) {
            otherKind_ = kindOf(EVP_PKEY_base_id(pkey.get()));
        }
    }

    void offer(RsaPtr rsa)
    {
        if (rsa && !done())
            keys_.push_back(std::move(rsa));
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
        }
        return r;
    }

private:
    std::size_t wanted_;
    std::vector<RsaPtr> keys_;
    std::string otherKind_;
    bool encrypted_ = false;
};

EvpPkeyPtr publicKeyOf(const X509 *cert)
{
    // X509_get_pubkey takes a reference of its own.
    return EvpPkeyPtr(cert ? X509_get_pubkey(const_cast<X509 *>(cert)) : nullptr);
}

EvpPkeyPtr privateKeyOf(const PKCS8_PRIV_KEY_INFO *info)
{
    return EvpPkeyPtr(info ? EVP_PKCS82PKEY(info) : nullptr);
}

// Decodes one DER structure of a known kind into `findings`.
void decodePemBlock(const std::string &name, const std::string &header, const unsigned char *der,
                    long length, Findings &findings)
{
    const unsigned char *p = der;
    if (name == PEM_STRING_PUBLIC) {
        findings.offer(EvpPkeyPtr(d2i_PUBKEY(nullptr, &p, length)));
    } else if (name == PEM_STRING_RSA_PUBLIC) {
        findings.offer(RsaPtr(d2i_RSAPublicKey(nullptr, &p, length)));
    } else if (name == PEM_STRING_RSA) {
        // A traditional private key with Proc-Type "4,ENCRYPTED" needs a pass phrase.
        if (header.find("ENCRYPTED") != std::string::npos)
            findings.sawEncryptedKey();
        else
            findings.offer(RsaPtr(d2i_RSAPrivateKey(nullptr, &p, length)));
    } else if (name == PEM_STRING_PKCS8INF) {
        const Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, length));
        findings.offer(privateKeyOf(info.get()));
    } else if (name == PEM_STRING_PKCS8) {
        findings.sawEncryptedKey();
    } else if (name == PEM_STRING_X509 || name == PEM_STRING_X509_OLD) {
        const X509Ptr cert(d2i_X509(nullptr, &p, length));
        findings.offer(publicKeyOf(cert.get()));
    } else if (name == PEM_STRING_X509_TRUSTED) {
        const X509Ptr cert(d2i_X509_AUX(nullptr, &p, length));
        findings.offer(publicKeyOf(cert.get()));
    }
}

void readPem(const unsigned char *data, int size, Findings &findings)
{
    const BioPtr bio(BIO_new_mem_buf(data, size));
    if (!bio)
        return;
    while (!findings.done()) {
        char *rawName = nullptr;
        char *rawHeader = nullptr;
        unsigned char *rawDer = nullptr;
        long length = 0;
        // Skips text outside blocks; stops at the end or at a broken block.
        const int got = PEM_read_bio(bio.get(), &rawName, &rawHeader, &rawDer, &length);
        const OpenSslMemPtr<char> name(rawName);
        const OpenSslMemPtr<char> header(rawHeader);
        const OpenSslMemPtr<unsigned char> der(rawDer);
        if (!got)
            break;
        decodePemBlock(name.get(), header ? header.get() : "", der.get(), length, findings);
    }
}

// DER has no label: try each structure in turn.
void readDer(const unsigned char *data, long size, Findings &findings)
{
    const unsigned char *p = data;
    findings.offer(EvpPkeyPtr(d2i_PUBKEY(nullptr, &p, size)));
    if (findings.anyKey())
        return;
    p = data;
    findings.offer(RsaPtr(d2i_RSAPublicKey(nullptr, &p, size)));
    if (findings.anyKey())
        return;
    p = data;
    {
        const X509Ptr cert(d2i_X509(nullptr, &p, size));
        findings.offer(publicKeyOf(cert.get()));
    }
    if (findings.anyKey())
        return;
    p = data;
    {
        const Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, size));
        findings.offer(privateKeyOf(info.get()));
    }
    if (findings.anyKey())
        return;
    p = data;
    findings.offer(RsaPtr(d2i_RSAPrivateKey(nullptr, &p, size)));
    if (findings.anyKey())
        return;
    p = data;
    if (X509SigPtr(d2i_X509_SIG(nullptr, &p, size)))
        findings.sawEncryptedKey();
}

bool looksLikePem(const unsigned char *data, std::size_t size)
{
    static const char kBegin[] = "-----BEGIN ";
    const std::size_t beginLength = sizeof kBegin - 1;
    if (size < beginLength)
        return false;
    for (std::size_t i = 0; i + beginLength <= size; ++i) {
        if (std::memcmp(data + i, kBegin, beginLength) == 0)
            return true;
    }
    return false;
}

} // namespace

KeyReadResult readRsaKeys(const unsigned char *data, std::size_t size, std::size_t wanted)
{
    Findings findings(wanted);
    if (data && size > 0 && size <= static_cast<std::size_t>(INT_MAX)) {
        if (looksLikePem(data, size))
            readPem(data, static_cast<int>(size), findings);
        else
            readDer(data, static_cast<long>(size), findings);
    }
    // Failed attempts leave entries on this thread's error queue; none of
    // them is reported, so drop them.
    ERR_clear_error();
    return findings.result();
}

} // namespace varnel
